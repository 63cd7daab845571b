#include "State/PipelineRunner.h"

#include "State/AIErrorLog.h"
#include "State/ProcessRunner.h"
#include "State/Workspace.h"

#include "Graphemes.h"

#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPipeline, "kestova.pipeline")

namespace PipelineRunner {

namespace {

// The script a command runs (its first ".py" argument), else the program.
QString scriptName(const QString &executable, const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.endsWith(QStringLiteral(".py")))
            return QFileInfo(argument).fileName();
    }
    return QFileInfo(executable).fileName();
}

QString lossyUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

std::variant<Output, Failure> exec(const QString &executable, const QStringList &arguments, const QString &cwd)
{
    QHash<QString, QString> additions = Workspace::pipelineEnvironment();
    additions.insert(QStringLiteral("PATH"),
                     Workspace::root() + QStringLiteral("/pipeline/venv/bin:/usr/bin:/bin:/usr/sbin:/sbin"));
    const ProcessRunner::Result result =
        ProcessRunner::run({.program = executable,
                            .arguments = arguments,
                            .environment = ProcessRunner::inheritedEnvironment(additions),
                            .workingDirectory = cwd});
    if (!result.started)
        return Failure{result.startError};
    Output output{lossyUtf8(result.standardOutput), lossyUtf8(result.standardError)};
    if (result.succeeded()) {
        // What a script says on standard error while it succeeds is a notice
        // of its own (a damaged file it set aside): never dropped.
        if (const QString notices = output.err.trimmed(); !notices.isEmpty())
            qCWarning(lcPipeline).noquote() << scriptName(executable, arguments) << QStringLiteral("said:") << notices;
        return output;
    }

    const QString text = (output.err.isEmpty() ? output.out : output.err).trimmed();
    AIErrorLog::write({AIError::Kind::Other, executable + QLatin1Char(' ') + arguments.value(0) + QStringLiteral(": ") +
                                                 KVSupport::Graphemes::right(text, 3000)});
    const QString prefix = QStringLiteral("ERROR: ");
    if (text.startsWith(prefix) && !text.contains(QStringLiteral("Traceback")))
        return Failure{KVSupport::Graphemes::left(text.mid(prefix.size()), 400)};
    return Failure{fixedFailureMessage};
}

} // namespace PipelineRunner
