#include "FolderTree.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t ownerAll = S_IRWXU;

QString failure(const QString &path, int code)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
}

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};

// Removes the entry `name` of the open folder `parent`; `path` names it in
// the answer.
std::optional<QString> removeAt(int parent, const QByteArray &name, const QString &path)
{
    struct stat info
    {
    };
    if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(failure(path, errno));
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(parent, name.constData(), 0) != 0 && errno != ENOENT)
            return failure(path, errno);
        return std::nullopt;
    }
    if ((info.st_mode & ownerAll) != ownerAll && info.st_uid == ::geteuid())
        ::fchmodat(parent, name.constData(), (info.st_mode & 07777) | ownerAll, 0);
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failure(path, errno);
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int code = errno;
        ::close(fd);
        return failure(path, code);
    }
    const std::unique_ptr<DIR, DirCloser> owner(dir);
    std::optional<QString> first;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0 && !first)
                first = failure(path, errno);
            break;
        }
        const QByteArray child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        std::optional<QString> error = removeAt(::dirfd(dir), child, path + u'/' + QFile::decodeName(child));
        if (error && !first)
            first = std::move(error);
    }
    if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT && !first)
        first = failure(path, errno);
    return first;
}

} // namespace

namespace FolderTree {

std::optional<QString> remove(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const qsizetype slash = encoded.lastIndexOf('/');
    const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : encoded.left(slash);
    const int fd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional(failure(path, errno));
    std::optional<QString> error = removeAt(fd, encoded.mid(slash + 1), path);
    ::close(fd);
    return error;
}

} // namespace FolderTree
