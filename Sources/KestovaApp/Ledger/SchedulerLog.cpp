#include "Ledger/SchedulerLog.h"

#include "InternetDate.h"
#include "Ledger/FileLock.h"
#include "State/AppState.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SchedulerLog {

namespace {

int openRetrying(const QByteArray &name, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all of `bytes` at the descriptor's position (the end, for an
// appending descriptor), retrying interrupted and short writes.
bool writeAll(int fd, const char *bytes, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

// The last half of the file from `offset` on, read whole; none when the
// read fails.
std::optional<QByteArray> readFrom(int fd, qint64 offset, qint64 size)
{
    QByteArray content(qsizetype(size - offset), Qt::Uninitialized);
    qint64 done = 0;
    while (done < content.size()) {
        const ssize_t got = ::pread(fd, content.data() + done, size_t(content.size() - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += got;
    }
    return content;
}

// Keeps the last half of an oversized log, at the byte count rather than a
// line break, but never starting inside a UTF-8 character: up to three
// leading continuation bytes are dropped with the cut. The shorter copy
// replaces the log by a rename, so a reader sees one whole version; the
// caller holds the log's lock, so no append falls between the read and the
// rename.
void trim(const QString &path)
{
    const int fd = openRetrying(QFile::encodeName(path), O_RDONLY);
    if (fd < 0)
        return;
    struct stat info
    {
    };
    std::optional<QByteArray> kept;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > maxBytes)
        kept = readFrom(fd, info.st_size - info.st_size / 2, info.st_size);
    ::close(fd);
    if (!kept)
        return;
    qsizetype start = 0;
    while (start < 3 && start < kept->size() && (static_cast<unsigned char>(kept->at(start)) & 0xC0) == 0x80)
        ++start;
    AppState::writePrivate(kept->mid(start), path); // a failure keeps the whole log
}

} // namespace

QString lockPath(const QString &root)
{
    return root + QStringLiteral("/scheduler.log.lock");
}

void append(const QString &text, const QString &root, const QDateTime &now)
{
    AppState::ensurePrivateDir(root); // a failure shows in the open below
    const QString path = root + QStringLiteral("/scheduler.log");
    // Without the lock the line is still appended, but the log is not
    // trimmed: a rename could drop another writer's line.
    const FileLock lock = FileLock::lock(lockPath(root));
    if (lock)
        trim(path);
    const QByteArray line = (KVSupport::InternetDate::format(now.toUTC()) + u' ' + text + u'\n').toUtf8();
    const int fd = openRetrying(QFile::encodeName(path), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd < 0)
        return;
    writeAll(fd, line.constData(), line.size());
    ::close(fd);
}

} // namespace SchedulerLog
