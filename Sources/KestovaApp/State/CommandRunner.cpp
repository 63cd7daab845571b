#include "State/CommandRunner.h"

#include "State/ProcessRunner.h"

#include <QDir>

namespace CommandRunner {

Result run(const QString &tool, const QStringList &arguments, ErrorOutput errorOutput)
{
    const ProcessRunner::Result child = ProcessRunner::run({
        .program = tool,
        .arguments = arguments,
        .environment = ProcessRunner::inheritedEnvironment(),
        .workingDirectory = QDir::rootPath(),
    });
    Result result;
    if (!child.started || child.crashed)
        return result;
    result.status = child.exitStatus;
    QByteArray bytes = child.standardOutput;
    if (errorOutput == ErrorOutput::Joined)
        bytes += child.standardError;
    result.output = QString::fromUtf8(bytes);
    result.error = QString::fromUtf8(child.standardError);
    return result;
}

QString Result::firstErrorLine() const
{
    const QStringList lines = error.split(u'\n');
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    }
    return {};
}

} // namespace CommandRunner
