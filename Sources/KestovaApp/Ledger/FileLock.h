#pragma once

#include <QString>

#include <chrono>

// An advisory whole-file lock (flock) on a lock file of the state folder,
// held for as long as this handle lives: destroying it unlocks, then closes.
// Locks belong to the open file description, so two handles exclude each
// other whether they live in two processes or two threads of one, and a
// lock dies with its process.
class FileLock
{
public:
    // How long the waiting scheduler lock sleeps between tries.
    static constexpr std::chrono::milliseconds schedulerRetryStep{1000};

    // Waits as long as another holder keeps the lock. The file (0600) and
    // its folder (0700) are created when missing; a symbolic link in the
    // file's place is refused.
    static FileLock lock(const QString &path);
    // The same beside files of someone else's folder (a job folder): the
    // folder must exist and is left as it is.
    static FileLock lockInFolder(const QString &path);
    // One attempt; not held at once when another holder has the lock.
    static FileLock tryLock(const QString &path);
    // root/scheduler.lock, tried again every `step` until `timeoutSeconds`
    // have passed (one try at least). Blocks the calling thread: call it on
    // a worker.
    static FileLock acquireScheduler(const QString &root, double timeoutSeconds,
                                     std::chrono::milliseconds step = schedulerRetryStep);

    FileLock() = default; // not held
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    bool isHeld() const { return m_fd >= 0; }
    explicit operator bool() const { return isHeld(); }

    // Why the lock is not held: the errno of the failed open or flock
    // (EWOULDBLOCK when another holder has it) and the system's text for it.
    int errorCode() const { return m_error; }
    QString errorText() const;

private:
    FileLock(int fd, int error);
    void release();

    int m_fd = -1;
    int m_error = 0;
};
