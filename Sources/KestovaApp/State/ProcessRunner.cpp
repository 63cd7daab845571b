#include "State/ProcessRunner.h"

#include "UserEnvironment.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace ProcessRunner {

namespace {

// The process groups of the children running now (each child leads its
// own, so its id is the group's), and whether the program is quitting.
struct Children
{
    QMutex mutex;
    QSet<qint64> groups;
    bool stopping = false;
};

Children &children()
{
    static Children running;
    return running;
}

// Runs in the child between fork and exec: only calls that are safe there.
void leadOwnGroupAndDieWith(pid_t parent)
{
    ::setpgid(0, 0);
    // Sent when the thread that started the child ends, which it does not
    // while it waits for the child: so when the program dies.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) // the program died before the request took
        ::_exit(127);
}

QSet<qint64> stillRunning(const QSet<qint64> &groups)
{
    QMutexLocker lock(&children().mutex);
    return groups & children().groups;
}

} // namespace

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
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] { leadOwnGroupAndDieWith(parent); });

    Result result;
    {
        QMutexLocker lock(&children().mutex);
        if (children().stopping) {
            result.startError = QStringLiteral("Kestova is quitting.");
            return result;
        }
    }
    process.start();
    if (!process.waitForStarted(-1)) {
        // Qt's words name the system call ("execve: No such file or
        // directory"), not the program: say which one did not start.
        QString reason = process.errorString();
        if (const QString call = QStringLiteral("execve: "); reason.startsWith(call))
            reason = reason.mid(call.size());
        result.startError = QStringLiteral("Couldn't start %1: %2").arg(request.program, reason);
        return result;
    }
    result.started = true;
    const qint64 group = process.processId();
    bool stopNow = false;
    {
        QMutexLocker lock(&children().mutex);
        children().groups.insert(group);
        stopNow = children().stopping; // the quit came while it was starting
    }
    if (stopNow)
        ::kill(-pid_t(group), SIGTERM);
    // While waiting, QProcess reads whichever pipe has data into its own
    // buffers, so neither pipe can fill up and stall the child.
    process.waitForFinished(-1);
    {
        QMutexLocker lock(&children().mutex);
        children().groups.remove(group);
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitStatus = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    if (request.channels == Channels::Separate)
        result.standardError = process.readAllStandardError();
    return result;
}

void stopAll(std::chrono::milliseconds grace)
{
    QSet<qint64> groups;
    {
        QMutexLocker lock(&children().mutex);
        children().stopping = true;
        groups = children().groups;
    }
    for (const qint64 group : std::as_const(groups))
        ::kill(-pid_t(group), SIGTERM);
    const QDeadlineTimer deadline(grace);
    while (!(groups = stillRunning(groups)).isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    if (groups.isEmpty())
        return;
    for (const qint64 group : std::as_const(groups))
        ::kill(-pid_t(group), SIGKILL);
    const QDeadlineTimer reaped(std::chrono::seconds(1));
    while (!stillRunning(groups).isEmpty() && !reaped.hasExpired())
        QThread::msleep(20);
}

QProcessEnvironment inheritedEnvironment(const QHash<QString, QString> &additions)
{
    QProcessEnvironment environment = KVSupport::UserEnvironment::forChildren();
    for (auto it = additions.cbegin(); it != additions.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

} // namespace ProcessRunner
