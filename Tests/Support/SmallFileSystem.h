#pragma once

#include <QString>

#include <optional>

// A file system of a few kilobytes over a folder, so that writing there
// fails part way with ENOSPC, as on a full disk; with `inodes`, one that
// holds no more than that many files and folders (itself among them), so
// that making a file fails with ENOSPC while bytes are free. It is mounted
// (tmpfs) in a mount namespace of the calling thread's own, made private
// first: that thread, the threads it starts from then on and their child
// processes see it; nothing outside this process does. Needs root
// (CAP_SYS_ADMIN).
class SmallFileSystem
{
public:
    SmallFileSystem(const QString &folder, qint64 bytes, std::optional<qint64> inodes = std::nullopt);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    // Why it couldn't be mounted here; nothing when it is.
    std::optional<QString> unavailable() const { return m_unavailable; }

private:
    QString m_folder;
    std::optional<QString> m_unavailable;
};

// Writes the file `path` until the disk under it has not one byte left;
// whether it came to that. Deleting the file gives the room back.
bool fillDisk(const QString &path);
