#include "Transcription/Transcriber.h"

#include "FullDisk.h"
#include "Graphemes.h"
#include "State/ProcessRunner.h"
#include "State/Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <filesystem>
#include <thread>
#include <variant>

namespace {

Q_LOGGING_CATEGORY(lcTranscriber, "kestova.transcribe")

constexpr qsizetype errorTailCharacters = 600;

// Everything a job's worker needs, fixed on the main thread.
struct WorkOrder
{
    QString stem;
    QString media;
    QString jobFolder;
    QString toolRoot;
    QString ffmpeg;
    QString python;
    QString script;
    QHash<QString, QString> environment;
};

// One child to its end: how it ended, or the sentence for a tool that isn't
// installed yet or didn't start.
std::variant<ProcessRunner::Result, QString> runTool(const QString &executable, const QStringList &arguments,
                                                     const QHash<QString, QString> &env, const QString &workingFolder)
{
    const QFileInfo info(executable);
    if (!info.isFile() || !info.isExecutable())
        return info.fileName() + QStringLiteral(" isn't installed yet. Open Settings → System check to finish setup.");
    ProcessRunner::Result result = ProcessRunner::run(ProcessRunner::Request{
        .program = executable,
        .arguments = arguments,
        .environment = ProcessRunner::inheritedEnvironment(env),
        .workingDirectory = workingFolder,
        .discardOutput = true,
    });
    if (!result.started)
        return result.startError;
    return result;
}

// A run's technical account: the tool's name, its exit status and the end
// of its error output.
QString details(const QString &executable, const ProcessRunner::Result &result)
{
    return QFileInfo(executable).fileName() + QStringLiteral(" failed (") + QString::number(result.exitStatus) +
           QStringLiteral("):\n") +
           KVSupport::Graphemes::right(QString::fromUtf8(result.standardError), errorTailCharacters);
}

// Whether the WAV file holds all the sound its header says it does. ffmpeg
// writes the length of what it took from the recording into the header when
// it ends; a file whose writes failed part way (a full disk) is shorter, and
// one whose header was never finished names no length that fits.
bool isWholeWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray riff = file.read(12);
    if (riff.size() != 12 || !riff.startsWith("RIFF") || riff.mid(8) != "WAVE")
        return false;
    qint64 offset = 12;
    while (file.seek(offset)) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() != 8)
            return false;
        const qint64 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (chunk.startsWith("data"))
            return offset + 8 + size <= file.size();
        offset += 8 + size + (size & 1);
    }
    return false;
}

// The extraction's failure, if any. ffmpeg's status alone does not tell:
// when the disk fills it says "Error writing trailer of …: No space left on
// device" and still ends with 0, leaving a cut call.wav.
std::optional<QString> extractionFailure(const std::variant<ProcessRunner::Result, QString> &run,
                                         const WorkOrder &order, const QString &wav)
{
    if (const QString *notRun = std::get_if<QString>(&run))
        return *notRun;
    const ProcessRunner::Result &result = std::get<ProcessRunner::Result>(run);
    const QString errorText = QString::fromUtf8(result.standardError);
    if (KVSupport::FullDisk::isReportedIn(errorText)) {
        qCWarning(lcTranscriber).noquote() << details(order.ffmpeg, result);
        return KVSupport::FullDisk::sentence(order.jobFolder);
    }
    if (!result.succeeded())
        return details(order.ffmpeg, result);
    if (isWholeWav(wav))
        return std::nullopt;
    qCWarning(lcTranscriber).noquote() << details(order.ffmpeg, result);
    const QStringList lines = errorText.trimmed().split(u'\n');
    return QStringLiteral("The extracted audio was cut short: ") + lines.last().trimmed();
}

// The transcription's failure, if any: the script's own sentence (its
// error output), the technical account going to the log.
std::optional<QString> transcriptionFailure(const std::variant<ProcessRunner::Result, QString> &run,
                                            const WorkOrder &order)
{
    if (const QString *notRun = std::get_if<QString>(&run))
        return *notRun;
    const ProcessRunner::Result &result = std::get<ProcessRunner::Result>(run);
    if (result.succeeded())
        return std::nullopt;
    qCWarning(lcTranscriber).noquote() << details(order.python, result);
    const QString sentence = QString::fromUtf8(result.standardError).trimmed();
    if (KVSupport::FullDisk::isReportedIn(sentence))
        return KVSupport::FullDisk::sentence(order.jobFolder);
    if (sentence.isEmpty())
        return QFileInfo(order.python).fileName() + QStringLiteral(" failed (") + QString::number(result.exitStatus) +
               QStringLiteral(").");
    return KVSupport::Graphemes::right(sentence, errorTailCharacters);
}

// The job folder and its src.mp4 link; the system's words for a failure.
std::optional<QString> prepareJobFolder(const WorkOrder &order)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder(QFile::encodeName(order.jobFolder).toStdString());
    fs::create_directories(folder, error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    // A reachable src.mp4 is left as it is; a broken or missing one is
    // replaced by a link to the media file.
    const fs::path link = folder / "src.mp4";
    if (fs::exists(link, error))
        return std::nullopt;
    fs::remove(link, error);
    error.clear();
    fs::create_symlink(fs::path(QFile::encodeName(order.media).toStdString()), link, error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    return std::nullopt;
}

// Runs `change` on the main thread and waits for it. The change itself
// looks up the queue there, so a queue destroyed meanwhile is never touched
// from this thread.
void onMainThread(const std::function<void()> &change)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, change, Qt::BlockingQueuedConnection);
}

} // namespace

const QString Transcriber::preparingText = QStringLiteral("Preparing…");
const QString Transcriber::extractingText = QStringLiteral("Extracting audio…");
const QString Transcriber::transcribingText = QStringLiteral("Transcribing — a few minutes for a long call…");
const QString Transcriber::removedText = QStringLiteral("The recording was removed before it could be transcribed.");

Transcriber::Transcriber(QObject *parent) : QObject(parent) {}

Transcriber &Transcriber::shared()
{
    static Transcriber *const instance = new Transcriber;
    return *instance;
}

void Transcriber::transcribe(const Recording &recording, const QString &workspace, Completion completion)
{
    const QString &stem = recording.stem;
    if (recording.status.callUnderWay() || recording.videoMissing || !Recording::isSafeStem(stem)) {
        // Nothing to transcribe, but the caller still hears back.
        if (completion)
            QTimer::singleShot(0, this, std::move(completion));
        return;
    }
    if (isActive(stem)) {
        m_completions[stem].push_back(std::move(completion));
        return;
    }
    m_jobs.insert(stem, Job{recording, workspace});
    m_completions[stem].push_back(std::move(completion));
    m_order.append(stem);
    setState(stem, State::queued());
    runNextIfIdle();
}

bool Transcriber::isActive(const QString &stem) const
{
    const State::Kind kind = state(stem).kind;
    return kind == State::Kind::Queued || kind == State::Kind::Running;
}

void Transcriber::clearError(const QString &stem)
{
    if (state(stem).kind == State::Kind::Failed)
        setState(stem, std::nullopt);
}

void Transcriber::setState(const QString &stem, const std::optional<State> &state)
{
    if (state && state->kind != State::Kind::Idle)
        m_states.insert(stem, *state);
    else
        m_states.remove(stem);
    Q_EMIT statesChanged();
}

void Transcriber::runNextIfIdle()
{
    while (!m_activeStem && !m_order.isEmpty()) {
        const QString stem = m_order.takeFirst();
        const std::optional<Job> job = m_jobs.contains(stem) ? std::optional<Job>(m_jobs.take(stem)) : std::nullopt;
        if (!job)
            continue;
        if (!QFileInfo::exists(job->recording.url)) {
            // Gone before its turn: no failure to show.
            setState(stem, std::nullopt);
            fireCompletions(stem);
            continue;
        }
        m_activeStem = stem;
        setState(stem, State::running(preparingText));
        run(*job, stem);
    }
}

void Transcriber::fireCompletions(const QString &stem)
{
    const std::vector<Completion> completions = m_completions.take(stem);
    for (const Completion &completion : completions) {
        if (completion)
            completion();
    }
}

void Transcriber::run(const Job &job, const QString &stem)
{
    // The tools are always the workspace root's, whatever workspace the job
    // writes into.
    const QString toolRoot = Workspace::root();
    QHash<QString, QString> environment = Workspace::pipelineEnvironment();
    environment.insert(QStringLiteral("KV_ALLOWED_STEM"), stem);
    WorkOrder order{
        .stem = stem,
        .media = job.recording.url,
        .jobFolder = job.workspace + QStringLiteral("/jobs/") + stem,
        .toolRoot = toolRoot,
        .ffmpeg = toolRoot + QStringLiteral("/pipeline/venv/bin/ffmpeg"),
        .python = toolRoot + QStringLiteral("/pipeline/venv/bin/python"),
        .script = toolRoot + QStringLiteral("/pipeline/transcribe.py"),
        .environment = environment,
    };

    // The worker owns nothing of the queue: when the queue goes away first,
    // its state changes are dropped on the main thread.
    const QPointer<QObject> queue(this);
    std::thread([queue, order = std::move(order)] {
        const auto step = [&]() -> std::optional<QString> {
            if (!QFileInfo::exists(order.media))
                return removedText;
            if (std::optional<QString> failure = prepareJobFolder(order))
                return failure;
            onMainThread([queue, stem = order.stem] {
                if (auto *self = qobject_cast<Transcriber *>(queue.data()))
                    self->setState(stem, State::running(extractingText));
            });
            const QString wav = order.jobFolder + QStringLiteral("/call.wav");
            const QStringList ffmpegArguments = {
                QStringLiteral("-y"),  QStringLiteral("-i"),    order.media,
                QStringLiteral("-vn"), QStringLiteral("-ac"),   QStringLiteral("1"),
                QStringLiteral("-ar"), QStringLiteral("16000"), wav,
            };
            // A cut sound track is never transcribed: the transcript would
            // miss the call's end and still show as done.
            if (std::optional<QString> failure =
                    extractionFailure(runTool(order.ffmpeg, ffmpegArguments, {}, order.toolRoot), order, wav)) {
                QFile::remove(wav);
                return failure;
            }
            onMainThread([queue, stem = order.stem] {
                if (auto *self = qobject_cast<Transcriber *>(queue.data()))
                    self->setState(stem, State::running(transcribingText));
            });
            return transcriptionFailure(
                runTool(order.python, {order.script, order.jobFolder}, order.environment, order.toolRoot), order);
        };
        const std::optional<QString> failure = step();
        onMainThread([queue, stem = order.stem, failure] {
            if (auto *self = qobject_cast<Transcriber *>(queue.data()))
                self->finish(stem, failure);
        });
    }).detach();
}

void Transcriber::finish(const QString &stem, const std::optional<QString> &failure)
{
    setState(stem, failure ? std::optional<State>(State::failed(*failure)) : std::nullopt);
    m_activeStem.reset();
    fireCompletions(stem);
    runNextIfIdle();
}
