#include "Ledger/SchedulerLog.h"

#include "InternetDate.h"
#include "State/AppState.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SchedulerLog {

namespace {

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

// Keeps the last half of an oversized log, at the byte count rather than a
// line break, but never starting inside a UTF-8 character: up to three
// leading continuation bytes are dropped with the cut.
void trim(const QByteArray &name)
{
    int fd;
    do {
        fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || info.st_size <= maxBytes) {
        ::close(fd);
        return;
    }
    QByteArray content(qsizetype(info.st_size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < content.size()) {
        const ssize_t got = ::pread(fd, content.data() + done, size_t(content.size() - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    if (done == content.size()) {
        qint64 start = content.size() - content.size() / 2;
        for (int dropped = 0;
             dropped < 3 && start < content.size() && (static_cast<unsigned char>(content[start]) & 0xC0) == 0x80;
             ++dropped)
            ++start;
        const qint64 kept = content.size() - start;
        if (::pwrite(fd, content.constData() + start, size_t(kept), 0) == kept)
            (void)::ftruncate(fd, kept);
    }
    ::close(fd);
}

} // namespace

void append(const QString &text, const QString &root, const QDateTime &now)
{
    AppState::ensurePrivateDir(root); // a failure shows in the open below
    const QByteArray name = QFile::encodeName(root + QStringLiteral("/scheduler.log"));
    trim(name);
    const QByteArray line = (KVSupport::InternetDate::format(now.toUTC()) + u' ' + text + u'\n').toUtf8();
    int fd;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    writeAll(fd, line.constData(), line.size());
    ::close(fd);
}

} // namespace SchedulerLog
