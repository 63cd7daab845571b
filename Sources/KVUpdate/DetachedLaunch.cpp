#include "DetachedLaunch.h"

#include "UserEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace DetachedLaunch {

namespace {

constexpr int unitStartMs = 30000;

// The variables that belong to the starter's own unit, not to the program.
bool ownedByServiceManager(const QString &name)
{
    static const QStringList names{QStringLiteral("INVOCATION_ID"),    QStringLiteral("JOURNAL_STREAM"),
                                   QStringLiteral("MANAGERPID"),       QStringLiteral("NOTIFY_SOCKET"),
                                   QStringLiteral("SYSTEMD_EXEC_PID"), QStringLiteral("WATCHDOG_PID"),
                                   QStringLiteral("WATCHDOG_USEC")};
    return names.contains(name) || name.startsWith(QStringLiteral("LISTEN_"));
}

// The program in a transient unit of the user's service manager. Only the
// variables' names go on the command line; systemd-run takes their values
// from its own environment, the user's that it is given.
bool startInUnit(const QString &program, const QStringList &arguments, const QString &description)
{
    const QString systemdRun = QStandardPaths::findExecutable(QStringLiteral("systemd-run"));
    if (systemdRun.isEmpty())
        return false;
    QStringList command{QStringLiteral("--user"), QStringLiteral("--collect"), QStringLiteral("--quiet"),
                        QStringLiteral("--description=") + description};
    const QProcessEnvironment environment = KVSupport::UserEnvironment::forChildren();
    for (const QString &name : environment.keys()) {
        if (!ownedByServiceManager(name))
            command.append(QStringLiteral("--setenv=") + name);
    }
    command << QStringLiteral("--") << program << arguments;
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(systemdRun, command);
    if (!run.waitForFinished(unitStartMs)) {
        run.kill();
        run.waitForFinished();
        return false;
    }
    return run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

// A grandchild in a session of its own, so that no zombie is left behind
// and no terminal or session ending takes it along. Between fork and exec
// only async-signal-safe calls are made: everything is prepared before.
std::optional<QString> startInSession(const QString &program, const QStringList &arguments)
{
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    const QProcessEnvironment environment = KVSupport::UserEnvironment::forChildren();
    std::vector<QByteArray> variables;
    for (const QString &variable : environment.toStringList())
        variables.push_back(variable.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &item : variables)
        envp.push_back(item.data());
    envp.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return QString::fromLocal8Bit(std::strerror(error));
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(argv[0], argv.data(), envp.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == sizeof error)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return program + QStringLiteral(": cannot start a new session");
    return std::nullopt;
}

} // namespace

std::variant<Way, QString> start(const QString &program, const QStringList &arguments, const QString &description)
{
    if (startInUnit(program, arguments, description))
        return Way::TransientUnit;
    if (std::optional<QString> error = startInSession(program, arguments))
        return *error;
    return Way::NewSession;
}

} // namespace DetachedLaunch
