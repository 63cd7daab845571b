#include "Clips/FastFind.h"

#include "ChatCommand.h"

#include "Graphemes.h"
#include "Recording.h"
#include "State/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace FastFind {

namespace {

// The most of a succeeding script's notices that goes into the chat.
constexpr qsizetype noticeCharacters = 1500;

// Removes the search's temporary folder on every way out.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const QString &root)
    {
        const QString path =
            QDir(root).filePath(QStringLiteral("kv-fastfind-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        QDir().mkpath(root);
        // Exclusive and private: /tmp is shared, and the folder holds the
        // transcript.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
            m_path = path;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TemporaryFolder()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    QString path() const { return m_path; }
    QString error() const { return m_error; }
    QString file(const QString &name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
    QString m_error;
};

void report(const StageCallback &onStage, Stage stage)
{
    if (!onStage)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        onStage(stage);
        return;
    }
    QMetaObject::invokeMethod(
        app, [&] { onStage(stage); }, Qt::BlockingQueuedConnection);
}

} // namespace

QString stageText(Stage stage)
{
    switch (stage) {
    case Stage::Preparing:
        return QStringLiteral("Preparing transcript…");
    case Stage::Finding:
        return QStringLiteral("Finding moments…");
    case Stage::Queued:
        return QStringLiteral("Queued for the low-cost search (usually a few minutes)…");
    case Stage::Checking:
        return QStringLiteral("Checking clips…");
    }
    return {};
}

bool handles(const QString &text)
{
    return ChatCommand::isSearch(text);
}

QString defaultTemporaryRoot()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

Result run(const QString &stem, const QStringList &exclude, const std::optional<QString> &instruction,
           AIRequest::Mode mode, const StageCallback &onStage, const Options &options, std::stop_token stop)
{
    if (!Recording::isSafeStem(stem))
        return Failure{QStringLiteral("This recording's name can't be used for a search.")};
    const QString workspace = Workspace::root();
    const QString job = workspace + QStringLiteral("/jobs/") + stem;
    const QString python = workspace + QStringLiteral("/pipeline/venv/bin/python");
    const QString script = workspace + QStringLiteral("/pipeline/moments.py");

    const TemporaryFolder temporary(options.temporaryRoot.isEmpty() ? defaultTemporaryRoot() : options.temporaryRoot);
    if (temporary.path().isEmpty())
        return Failure{QStringLiteral("Couldn't make a private folder for the search: ") + temporary.error()};

    report(onStage, Stage::Preparing);
    const QString promptPath = temporary.file(QStringLiteral("prompt.txt"));
    const auto prepared = PipelineRunner::exec(python, {script, QStringLiteral("prepare"), job, promptPath}, workspace);
    if (const auto *failure = std::get_if<Failure>(&prepared))
        return *failure;

    QFile promptFile(promptPath);
    if (!promptFile.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("Couldn't read the search's prompt: ") + promptFile.errorString()};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString prompt = decoder(promptFile.readAll());
    if (decoder.hasError())
        return Failure{QStringLiteral("Couldn't read the search's prompt: it is not UTF-8 text.")};

    report(onStage, Stage::Finding);
    // The client runs this on the main thread itself.
    const auto onQueued = [&onStage] {
        if (onStage)
            onStage(Stage::Queued);
    };
    AIClient::MomentsResult found = options.client.moments(stem, prompt, exclude, instruction, mode, onQueued, stop);
    if (auto *error = std::get_if<AIError>(&found))
        return *error;
    if (std::holds_alternative<AIClient::Cancelled>(found))
        return Failure{QStringLiteral("The search was stopped.")};

    const QString resultPath = temporary.file(QStringLiteral("result.json"));
    QFile resultFile(resultPath);
    const QByteArray &bytes = std::get<QByteArray>(found);
    if (!resultFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || resultFile.write(bytes) != bytes.size() ||
        !resultFile.flush())
        return Failure{QStringLiteral("Couldn't save the search's result: ") + resultFile.errorString()};
    resultFile.close();

    report(onStage, Stage::Checking);
    auto finished = PipelineRunner::exec(python, {script, QStringLiteral("finish"), job, resultPath}, workspace);
    if (auto *failure = std::get_if<Failure>(&finished))
        return *failure;
    return withNotices(
        std::get<PipelineRunner::Output>(finished).out.trimmed(),
        {std::get<PipelineRunner::Output>(prepared).err, std::get<PipelineRunner::Output>(finished).err});
}

QString withNotices(const QString &summary, const QStringList &errorOutputs)
{
    QStringList notices;
    for (const QString &err : errorOutputs) {
        if (const QString trimmed = err.trimmed(); !trimmed.isEmpty())
            notices.append(trimmed);
    }
    if (notices.isEmpty())
        return summary;
    const QString said = KVSupport::Graphemes::right(notices.join(u'\n'), noticeCharacters);
    return summary.isEmpty() ? said : summary + QStringLiteral("\n\n") + said;
}

} // namespace FastFind

FastFindStatus::FastFindStatus(QObject *parent) : QObject(parent) {}

std::optional<FastFindStatus::Line> FastFindStatus::line(const QString &stem) const
{
    const auto found = m_lines.constFind(stem);
    return found == m_lines.constEnd() ? std::nullopt : std::optional(*found);
}

void FastFindStatus::setLine(const QString &stem, const Line &line)
{
    if (m_lines.value(stem) == line && m_lines.contains(stem))
        return;
    m_lines.insert(stem, line);
    Q_EMIT linesChanged();
}

void FastFindStatus::removeLine(const QString &stem)
{
    if (m_lines.remove(stem) > 0)
        Q_EMIT linesChanged();
}
