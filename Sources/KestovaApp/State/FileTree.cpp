#include "State/FileTree.h"

#include "Descriptor.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace FileTree {

namespace {

Error systemError(const QString &what, const QByteArray &path, int code)
{
    return Error{what + u' ' + QFile::decodeName(path) + QStringLiteral(": ") +
                     QString::fromLocal8Bit(std::strerror(code)),
                 code};
}

using KVSupport::Descriptor;

// The entry names of the open folder `fd`, sorted; the descriptor stays open.
std::optional<QList<QByteArray>> namesIn(int fd)
{
    const int own = ::dup(fd);
    if (own < 0)
        return std::nullopt;
    DIR *dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return std::nullopt;
    }
    ::rewinddir(dir);
    QList<QByteArray> names;
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != ".." && name != ".")
            names.append(name);
    }
    const int code = errno;
    ::closedir(dir);
    if (code != 0) {
        errno = code;
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes everything inside the open folder `fd` (shown as `path` in
// errors); the first failure is kept, the rest is still tried.
std::optional<Error> removeContents(int fd, const QByteArray &path)
{
    const std::optional<QList<QByteArray>> names = namesIn(fd);
    if (!names)
        return systemError(QStringLiteral("Couldn't list"), path, errno);
    std::optional<Error> first;
    bool opened = false;
    for (const QByteArray &name : *names) {
        const QByteArray child = path + '/' + name;
        struct stat info
        {
        };
        if (::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT && !first)
                first = systemError(QStringLiteral("Couldn't remove"), child, errno);
            continue;
        }
        int flags = 0;
        if (S_ISDIR(info.st_mode)) {
            int sub = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 && errno == EACCES && ::fchmodat(fd, name.constData(), info.st_mode | S_IRWXU, 0) == 0)
                sub = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                if (!first)
                    first = systemError(QStringLiteral("Couldn't open"), child, errno);
                continue;
            }
            const Descriptor guard(sub);
            if (auto error = removeContents(sub, child); error && !first)
                first = error;
            flags = AT_REMOVEDIR;
        }
        int result = ::unlinkat(fd, name.constData(), flags);
        if (result != 0 && (errno == EACCES || errno == EPERM) && !opened) {
            // A folder without owner write permission (a copy of a read-only
            // installation made by an older version): open it up once.
            struct stat self
            {
            };
            opened = true;
            if (::fstat(fd, &self) == 0 && ::fchmod(fd, self.st_mode | S_IRWXU) == 0)
                result = ::unlinkat(fd, name.constData(), flags);
        }
        if (result != 0 && errno != ENOENT && !first)
            first = systemError(QStringLiteral("Couldn't remove"), child, errno);
    }
    return first;
}

std::optional<Error> copyFile(const QByteArray &from, const QByteArray &to, mode_t mode)
{
    const Descriptor in(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return systemError(QStringLiteral("Couldn't read"), from, errno);
    const mode_t wanted = (mode & 07777) | S_IRUSR | S_IWUSR;
    const Descriptor out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, wanted));
    if (out.get() < 0)
        return systemError(QStringLiteral("Couldn't create"), to, errno);
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(in.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return systemError(QStringLiteral("Couldn't read"), from, errno);
        if (count == 0)
            break;
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = ::write(out.get(), buffer + done, static_cast<size_t>(count - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                return systemError(QStringLiteral("Couldn't write"), to, errno);
            done += written;
        }
    }
    // The creation mode was narrowed by the umask; the copy gets the
    // source's bits exactly, plus owner read and write.
    if (::fchmod(out.get(), wanted) != 0)
        return systemError(QStringLiteral("Couldn't set the permissions of"), to, errno);
    return std::nullopt;
}

std::optional<Error> copyEntry(const QByteArray &from, const QByteArray &to, const QSet<QString> &skip)
{
    struct stat info
    {
    };
    if (::lstat(from.constData(), &info) != 0)
        return systemError(QStringLiteral("Couldn't read"), from, errno);
    if (S_ISLNK(info.st_mode)) {
        QByteArray link(static_cast<qsizetype>(info.st_size > 0 ? info.st_size + 1 : PATH_MAX), Qt::Uninitialized);
        const ssize_t length = ::readlink(from.constData(), link.data(), static_cast<size_t>(link.size()));
        if (length < 0)
            return systemError(QStringLiteral("Couldn't read"), from, errno);
        link.truncate(length);
        if (::symlink(link.constData(), to.constData()) != 0)
            return systemError(QStringLiteral("Couldn't create"), to, errno);
        return std::nullopt;
    }
    if (S_ISREG(info.st_mode))
        return copyFile(from, to, info.st_mode);
    if (!S_ISDIR(info.st_mode))
        return Error{QFile::decodeName(from) + QStringLiteral(" is neither a file, a folder nor a link.")};

    const mode_t mode = (info.st_mode & 07777) | S_IRWXU;
    if (::mkdir(to.constData(), S_IRWXU) != 0)
        return systemError(QStringLiteral("Couldn't create"), to, errno);
    const Descriptor folder(::open(from.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return systemError(QStringLiteral("Couldn't open"), from, errno);
    const std::optional<QList<QByteArray>> names = namesIn(folder.get());
    if (!names)
        return systemError(QStringLiteral("Couldn't list"), from, errno);
    for (const QByteArray &name : *names) {
        if (skip.contains(QFile::decodeName(name)))
            continue;
        if (auto error = copyEntry(from + '/' + name, to + '/' + name, skip))
            return error;
    }
    if (::chmod(to.constData(), mode) != 0)
        return systemError(QStringLiteral("Couldn't set the permissions of"), to, errno);
    return std::nullopt;
}

// ".<name>.kestova-new" beside `target`: a leftover of an interrupted run is
// removed before the next copy.
QString besideName(const QString &target)
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".kestova-new");
}

std::optional<Error> copyBeside(const QString &source, const QString &beside, const QSet<QString> &skip)
{
    remove(beside);
    if (auto error = copy(source, beside, skip)) {
        remove(beside);
        return error;
    }
    return std::nullopt;
}

bool exchangeUnsupported(int code)
{
    return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == EXDEV;
}

} // namespace

Listing list(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const Descriptor fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return Listing{.names = {}, .error = systemError(QStringLiteral("Couldn't list"), path, errno)};
    const std::optional<QList<QByteArray>> names = namesIn(fd.get());
    if (!names)
        return Listing{.names = {}, .error = systemError(QStringLiteral("Couldn't list"), path, errno)};
    Listing listing;
    for (const QByteArray &name : *names)
        listing.names.append(QFile::decodeName(name));
    return listing;
}

std::optional<Error> makeFolders(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    for (qsizetype end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path.at(end) != '/')
            continue;
        const QByteArray prefix = path.left(end);
        if (::mkdir(prefix.constData(), 0777) == 0)
            continue;
        const int code = errno;
        struct stat info
        {
        };
        if (code == EEXIST && ::stat(prefix.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        return systemError(QStringLiteral("Couldn't create the folder"), prefix, code == EEXIST ? ENOTDIR : code);
    }
    return std::nullopt;
}

std::optional<Error> remove(const QString &target)
{
    const QByteArray path = QFile::encodeName(target);
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT ? std::nullopt
                               : std::optional(systemError(QStringLiteral("Couldn't remove"), path, errno));
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            return systemError(QStringLiteral("Couldn't remove"), path, errno);
        return std::nullopt;
    }
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && ::chmod(path.constData(), info.st_mode | S_IRWXU) == 0)
        fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return systemError(QStringLiteral("Couldn't open"), path, errno);
    std::optional<Error> error;
    {
        const Descriptor guard(fd);
        error = removeContents(fd, path);
    }
    if (::rmdir(path.constData()) != 0 && errno != ENOENT && !error)
        error = systemError(QStringLiteral("Couldn't remove"), path, errno);
    return error;
}

std::optional<Error> copy(const QString &source, const QString &target, const QSet<QString> &skip)
{
    return copyEntry(QFile::encodeName(source), QFile::encodeName(target), skip);
}

std::optional<Error> replace(const QString &source, const QString &target, const QSet<QString> &skip)
{
    const QString beside = besideName(target);
    if (auto error = copyBeside(source, beside, skip))
        return error;
    const QByteArray from = QFile::encodeName(beside);
    const QByteArray to = QFile::encodeName(target);

    struct stat old
    {
    };
    struct stat fresh
    {
    };
    const bool exists = ::lstat(to.constData(), &old) == 0;
    ::lstat(from.constData(), &fresh);
    if (!exists || (!S_ISDIR(old.st_mode) && !S_ISDIR(fresh.st_mode))) {
        // Nothing there, or a file over a file: rename replaces in one step.
        if (::rename(from.constData(), to.constData()) != 0) {
            const int code = errno;
            remove(beside);
            return systemError(QStringLiteral("Couldn't replace"), to, code);
        }
        return std::nullopt;
    }
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        remove(beside); // now the old entry
        return std::nullopt;
    }
    const int code = errno;
    if (!exchangeUnsupported(code)) {
        remove(beside);
        return systemError(QStringLiteral("Couldn't replace"), to, code);
    }
    if (auto error = remove(target)) {
        remove(beside);
        return error;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        const int failed = errno;
        remove(beside);
        return systemError(QStringLiteral("Couldn't replace"), to, failed);
    }
    return std::nullopt;
}

std::optional<Error> copyNew(const QString &source, const QString &target, const QSet<QString> &skip)
{
    const QString beside = besideName(target);
    if (auto error = copyBeside(source, beside, skip))
        return error;
    const QByteArray from = QFile::encodeName(beside);
    const QByteArray to = QFile::encodeName(target);
    int result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (result != 0 && exchangeUnsupported(errno)) {
        struct stat info
        {
        };
        if (::lstat(to.constData(), &info) == 0)
            errno = EEXIST;
        else
            result = ::rename(from.constData(), to.constData());
    }
    if (result != 0) {
        const int code = errno;
        remove(beside);
        return systemError(QStringLiteral("Couldn't create"), to, code);
    }
    return std::nullopt;
}

} // namespace FileTree
