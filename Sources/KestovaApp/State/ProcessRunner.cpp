#include "State/ProcessRunner.h"

#include <QProcess>

namespace ProcessRunner {

Result run(const Request &request)
{
    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    process.setProcessEnvironment(request.environment);
    process.setWorkingDirectory(request.workingDirectory);
    process.setProcessChannelMode(request.channels == Channels::Merged ? QProcess::MergedChannels
                                                                       : QProcess::SeparateChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    if (request.discardOutput)
        process.setStandardOutputFile(QProcess::nullDevice());

    Result result;
    process.start();
    if (!process.waitForStarted(-1)) {
        result.startError = process.errorString();
        return result;
    }
    result.started = true;
    // While waiting, QProcess reads whichever pipe has data into its own
    // buffers, so neither pipe can fill up and stall the child.
    process.waitForFinished(-1);
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitStatus = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    if (request.channels == Channels::Separate)
        result.standardError = process.readAllStandardError();
    return result;
}

QProcessEnvironment inheritedEnvironment(const QHash<QString, QString> &additions)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = additions.cbegin(); it != additions.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

} // namespace ProcessRunner
