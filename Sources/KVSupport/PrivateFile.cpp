#include "PrivateFile.h"

#include "NoReplaceFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KVSupport::PrivateFile {

namespace {

Error posixError(int code, const QString &what)
{
    return Error{.code = code, .message = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code))};
}

std::optional<Error> makeDirs(const QByteArray &path)
{
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return std::nullopt;
        return posixError(ENOTDIR, QString::fromLocal8Bit(path));
    }
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0) {
        if (auto error = makeDirs(path.left(slash)))
            return error;
    }
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return posixError(errno, QString::fromLocal8Bit(path));
    return std::nullopt;
}

// Makes the rename itself durable: until the folder is synced, a crash can
// bring back the old entry. Best effort: the new file is in place either
// way, and some file systems cannot sync a folder.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::optional<Error> ensureDir(const QString &folder)
{
    QByteArray path = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (auto error = makeDirs(path))
        return error;
    if (::chmod(path.constData(), 0700) != 0)
        return posixError(errno, folder);
    return std::nullopt;
}

int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    if (::unlink(from.constData()) != 0) {
        const int code = errno;
        ::unlink(to.constData());
        return code;
    }
    return 0;
}

int writeAll(int fd, const QByteArray &data)
{
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n > 0)
            written += n;
        else if (n == 0)
            return EIO;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

namespace {

enum class Replace { existing, never };

std::optional<Error> writeFile(const QByteArray &data, const QString &path, Replace replace)
{
    const QFileInfo target(path);
    if (auto error = ensureDir(target.absolutePath()))
        return error;

    const QString temporary = target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.' +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int code = errno > 0 ? errno : EIO;
        return posixError(code, temporary);
    }

    int failure = writeAll(fd, data);
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporaryName.constData());
        return posixError(failure, path);
    }
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    if (replace == Replace::never) {
        if (const int code = renameNoReplace(temporaryName, targetName)) {
            ::unlink(temporaryName.constData());
            return posixError(code, path);
        }
        return std::nullopt;
    }
    if (::rename(temporaryName.constData(), targetName.constData()) != 0) {
        const int code = errno;
        ::unlink(temporaryName.constData());
        return posixError(code, path);
    }
    syncFolder(QFile::encodeName(target.absolutePath()));
    return std::nullopt;
}

} // namespace

std::optional<Error> write(const QByteArray &data, const QString &path)
{
    return writeFile(data, path, Replace::existing);
}

std::optional<Error> writeNew(const QByteArray &data, const QString &path)
{
    return writeFile(data, path, Replace::never);
}

} // namespace KVSupport::PrivateFile
