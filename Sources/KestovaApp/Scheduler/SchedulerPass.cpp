#include "Scheduler/SchedulerPass.h"

#include "InternetDate.h"
#include "State/AppState.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace SchedulerPass {

Outcome run(const QString &source, const QString &stateRoot, const std::function<void()> &work)
{
    if (AppState::ensurePrivateDir(stateRoot))
        return Outcome::skipped;
    const QByteArray path = QFile::encodeName(stateRoot + QStringLiteral("/scheduler.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Outcome::skipped;
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        log(stateRoot, u'[' + source + QStringLiteral("] skip: another pass is running"));
        return Outcome::skipped;
    }
    if (work)
        work();
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return Outcome::ran;
}

void log(const QString &stateRoot, const QString &text)
{
    if (AppState::ensurePrivateDir(stateRoot))
        return;
    QFile file(stateRoot + QStringLiteral("/scheduler.log"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString line = KVSupport::InternetDate::format(QDateTime::currentDateTimeUtc()) + u' ' + text + u'\n';
    file.write(line.toUtf8());
}

} // namespace SchedulerPass
