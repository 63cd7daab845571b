#include "InstallHelper.h"

#include "Descriptor.h"
#include "DetachedLaunch.h"
#include "FolderTree.h"
#include "PrivateFile.h"
#include "ProgramFolder.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool exists(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isFolder(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// 0 or the error of a rename that swaps two paths in one step.
int exchange(const QString &a, const QString &b)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0
               ? 0
               : errno;
}

int move(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

bool processExists(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

std::optional<InstallHelper::Options> InstallHelper::parse(const QStringList &arguments)
{
    if (arguments.size() != 5 && arguments.size() != 6)
        return std::nullopt;
    bool ok = false;
    Options options;
    options.pid = arguments[0].toLongLong(&ok);
    if (!ok || options.pid <= 0)
        return std::nullopt;
    options.folder = arguments[1];
    options.staged = arguments[2];
    options.log = arguments[3];
    const QByteArray::FromBase64Result key =
        QByteArray::fromBase64Encoding(arguments[4].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != 32)
        return std::nullopt;
    options.key = *key;
    if (arguments.size() == 6) {
        const double seconds = arguments[5].toDouble(&ok);
        if (!ok || seconds < 0)
            return std::nullopt;
        options.wait = std::chrono::milliseconds(qRound64(seconds * 1000));
    }
    for (const QString &path : {options.folder, options.staged, options.log}) {
        if (!QFileInfo(path).isAbsolute())
            return std::nullopt;
    }
    return options;
}

QStringList InstallHelper::arguments(const Options &options)
{
    return {QString::number(options.pid),
            options.folder,
            options.staged,
            options.log,
            QString::fromLatin1(options.key.toBase64()),
            QString::number(std::chrono::duration<double>(options.wait).count())};
}

InstallHelper::InstallHelper(Options options) : m_options(std::move(options)) {}

void InstallHelper::log(const QString &line)
{
    KVSupport::PrivateFile::ensureDir(QFileInfo(m_options.log).absolutePath());
    const KVSupport::Descriptor file(
        ::open(QFile::encodeName(m_options.log).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (file.get() < 0)
        return;
    const QByteArray bytes = line.toUtf8() + '\n';
    [[maybe_unused]] const ssize_t written = ::write(file.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The program's process is watched through a pidfd, which becomes readable
// when it ends; a kernel without pidfds is asked every 200 ms instead.
bool InstallHelper::waitForExit()
{
    const pid_t pid = static_cast<pid_t>(m_options.pid);
    const QDeadlineTimer deadline(m_options.wait);
    const KVSupport::Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U)));
    if (pidfd.get() >= 0) {
        pollfd watched{.fd = pidfd.get(), .events = POLLIN, .revents = 0};
        for (;;) {
            const int ready = ::poll(&watched, 1, static_cast<int>(deadline.remainingTime()));
            if (ready > 0)
                return true;
            if (ready == 0 || errno != EINTR)
                return !processExists(pid);
        }
    }
    while (processExists(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    return true;
}

void InstallHelper::remove(const QString &path)
{
    if (const std::optional<QString> error = FolderTree::remove(path))
        log(QStringLiteral("could not remove ") + path + QStringLiteral(" (") + *error + u')');
}

void InstallHelper::relaunch()
{
    m_updatesLock.reset(); // the program may clean up once it runs
    const QString program = m_options.folder + QStringLiteral("/bin/kestova");
    const std::variant<DetachedLaunch::Way, QString> started =
        DetachedLaunch::start(program, {}, QStringLiteral("Kestova Content System"));
    if (const QString *error = std::get_if<QString>(&started))
        log(QStringLiteral("could not relaunch ") + program + QStringLiteral(" (") + *error + u')');
}

int InstallHelper::restore(const QString &backup, const QString &why)
{
    log(QStringLiteral("restoring old app: ") + why);
    if (backup.isEmpty()) {
        // Nothing was installed before: the rejected copy goes, and there is
        // nothing to reopen.
        remove(m_options.folder);
        return 1;
    }
    if (const int error = exchange(backup, m_options.folder)) {
        log(QStringLiteral("could not restore the old app (") + reason(error) + QStringLiteral("); it is kept at ") +
            backup);
        return 1;
    }
    remove(backup); // the rejected copy, now at the backup's place
    relaunch();
    return 1;
}

void InstallHelper::cleanUp(const QString &backup)
{
    if (!backup.isEmpty())
        remove(backup);
    const QString versionFolder = QFileInfo(m_options.staged).absolutePath();
    remove(versionFolder);
    QDir().rmdir(QFileInfo(versionFolder).absolutePath()); // ".kv-update", once nothing else waits there
}

int InstallHelper::run()
{
    log(u'[' + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
        QStringLiteral("] update helper: waiting for pid ") + QString::number(m_options.pid));
    const QString updates = QFileInfo(QFileInfo(m_options.staged).absolutePath()).absolutePath();
    m_updatesLock.emplace(
        ::open(QFile::encodeName(updates).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (m_updatesLock->get() >= 0)
        ::flock(m_updatesLock->get(), LOCK_EX);
    if (!waitForExit()) {
        log(QStringLiteral("app did not quit; giving up (staged copy kept at ") + m_options.staged + u')');
        return 1;
    }
    if (!isFolder(m_options.staged)) {
        log(QStringLiteral("staged app missing"));
        relaunch();
        return 1;
    }

    QString backup;
    if (exists(m_options.folder)) {
        // One step: the new folder is in and the old one sits at the staged
        // place, never neither.
        if (const int error = exchange(m_options.staged, m_options.folder)) {
            log(QStringLiteral("could not move the old app aside (") + reason(error) + u')');
            relaunch();
            return 1;
        }
        backup = m_options.folder + QStringLiteral(".old-") + QString::number(::getpid());
        if (const int error = move(m_options.staged, backup)) {
            log(QStringLiteral("could not name the old app ") + backup + QStringLiteral(" (") + reason(error) +
                QStringLiteral("); it is kept at ") + m_options.staged);
            backup = m_options.staged;
        }
    } else if (const int error = move(m_options.staged, m_options.folder)) {
        log(QStringLiteral("restoring old app: move into place failed (") + reason(error) + u')');
        return 1;
    }

    std::optional<AppUpdate::Failure> failure = ProgramFolder::checkSignature(m_options.folder, m_options.key);
    if (!failure)
        failure = ProgramFolder::checkInfo(m_options.folder, std::nullopt);
    if (failure)
        return restore(backup,
                       QStringLiteral("signature check failed after the swap (") + failure->description() + u')');

    cleanUp(backup);
    log(QStringLiteral("installed; relaunching ") + m_options.folder);
    relaunch();
    return 0;
}
