#include "Transcription/Transcriber.h"

#include "Graphemes.h"
#include "State/ProcessRunner.h"
#include "State/Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <thread>

namespace {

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

// One child to its end; the failure's sentence, or none on exit status 0.
std::optional<QString> runTool(const QString &executable, const QStringList &arguments,
                               const QHash<QString, QString> &env, const QString &workingFolder)
{
    const QString name = QFileInfo(executable).fileName();
    const QFileInfo info(executable);
    if (!info.isFile() || !info.isExecutable())
        return name + QStringLiteral(" isn't installed yet. Open Settings → System check to finish setup.");
    const ProcessRunner::Result result = ProcessRunner::run(ProcessRunner::Request{
        .program = executable,
        .arguments = arguments,
        .environment = ProcessRunner::inheritedEnvironment(env),
        .workingDirectory = workingFolder,
        .discardOutput = true,
    });
    if (!result.started)
        return result.startError;
    if (result.succeeded())
        return std::nullopt;
    const QString errorText = QString::fromUtf8(result.standardError);
    return name + QStringLiteral(" failed (") + QString::number(result.exitStatus) + QStringLiteral("):\n") +
           KVSupport::Graphemes::right(errorText, errorTailCharacters);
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
    if (recording.status.kind == Recording::Status::Kind::Recording || recording.videoMissing ||
        !Recording::isSafeStem(stem)) {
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
            const QStringList ffmpegArguments = {
                QStringLiteral("-y"),  QStringLiteral("-i"),    order.media,
                QStringLiteral("-vn"), QStringLiteral("-ac"),   QStringLiteral("1"),
                QStringLiteral("-ar"), QStringLiteral("16000"), order.jobFolder + QStringLiteral("/call.wav"),
            };
            if (std::optional<QString> failure = runTool(order.ffmpeg, ffmpegArguments, {}, order.toolRoot))
                return failure;
            onMainThread([queue, stem = order.stem] {
                if (auto *self = qobject_cast<Transcriber *>(queue.data()))
                    self->setState(stem, State::running(transcribingText));
            });
            return runTool(order.python, {order.script, order.jobFolder}, order.environment, order.toolRoot);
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
