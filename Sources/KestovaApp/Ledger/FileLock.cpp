#include "Ledger/FileLock.h"

#include "State/AppState.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

enum class Wait { Blocking, NonBlocking };

// Opens and locks `path`; the pair (descriptor, errno), the descriptor -1
// on failure.
std::pair<int, int> openAndLock(const QString &path, Wait wait, bool makeFolder = true)
{
    if (makeFolder)
        AppState::ensurePrivateDir(QFileInfo(path).absolutePath()); // a failure shows in the open
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return {-1, errno};
    const int operation = LOCK_EX | (wait == Wait::NonBlocking ? LOCK_NB : 0);
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        const int error = errno;
        ::close(fd);
        return {-1, error};
    }
    return {fd, 0};
}

} // namespace

FileLock::FileLock(int fd, int error) : m_fd(fd), m_error(error) {}

FileLock FileLock::lock(const QString &path)
{
    const auto [fd, error] = openAndLock(path, Wait::Blocking);
    return FileLock(fd, error);
}

FileLock FileLock::lockInFolder(const QString &path)
{
    const auto [fd, error] = openAndLock(path, Wait::Blocking, false);
    return FileLock(fd, error);
}

FileLock FileLock::tryLock(const QString &path)
{
    const auto [fd, error] = openAndLock(path, Wait::NonBlocking);
    return FileLock(fd, error);
}

FileLock FileLock::acquireScheduler(const QString &root, double timeoutSeconds, std::chrono::milliseconds step)
{
    const QString path = root + QStringLiteral("/scheduler.lock");
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    for (;;) {
        FileLock attempt = tryLock(path);
        if (attempt.isHeld() || std::chrono::steady_clock::now() > deadline)
            return attempt;
        std::this_thread::sleep_for(step);
    }
}

FileLock::FileLock(FileLock &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error) {}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
    }
    return *this;
}

FileLock::~FileLock()
{
    release();
}

void FileLock::release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

QString FileLock::errorText() const
{
    return QString::fromLocal8Bit(std::strerror(m_error));
}
