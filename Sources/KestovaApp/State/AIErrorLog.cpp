#include "State/AIErrorLog.h"

#include "InternetDate.h"
#include "State/AppState.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AIErrorLog {

QByteArray entry(const AIError &error, const QDateTime &now)
{
    const QString text = u'[' + KVSupport::InternetDate::format(now.toUTC()) + QStringLiteral("] ") +
                         AIError::rawValue(error.kind) + u'\n' + error.details + QStringLiteral("\n\n");
    return text.toUtf8();
}

void write(const AIError &error)
{
    write(error, AppState::shared().root, QDateTime::currentDateTimeUtc());
}

void write(const AIError &error, const QString &stateRoot, const QDateTime &now)
{
    const QByteArray bytes = entry(error, now);
    // The entries hold reply bodies and script output: the folder and the
    // file are the owner's only.
    AppState::ensurePrivateDir(stateRoot);
    const QByteArray path = QFile::encodeName(stateRoot + QStringLiteral("/ai-errors.log"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat info
    {
    };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if ((info.st_mode & 077) != 0) // left wider by an earlier version
            (void)::fchmod(fd, 0600);
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked == 0) {
            if (::fstat(fd, &info) == 0 && info.st_size > maxBytes)
                (void)::ftruncate(fd, 0);
            // O_APPEND puts the entry after everything written before it.
            qsizetype done = 0;
            while (done < bytes.size()) {
                const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0)
                    break;
                done += written;
            }
            ::flock(fd, LOCK_UN);
        }
    }
    ::close(fd);
}

} // namespace AIErrorLog
