#include "RecorderAgent/DiskFileOps.h"

#include "RecordingsFolder.h"
#include "SaveFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using RenameMigration::FileError;

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// The error of the last failed system call, or none when `ok`.
std::optional<FileError> result(bool ok)
{
    if (ok)
        return std::nullopt;
    return FileError{qt_error_string(errno)};
}

struct DirCloser
{
    void operator()(DIR *dir) const { closedir(dir); }
};

} // namespace

bool DiskFileOps::exists(const QString &path) const
{
    struct stat info
    {
    };
    return ::stat(native(path).constData(), &info) == 0;
}

bool DiskFileOps::isDirectory(const QString &path) const
{
    struct stat info
    {
    };
    return ::stat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<QStringList> DiskFileOps::list(const QString &folder) const
{
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(native(folder).constData()));
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != u"." && name != u"..")
            names.append(name);
    }
    return names;
}

std::optional<QDateTime> DiskFileOps::modificationTime(const QString &path) const
{
    struct stat info
    {
    };
    if (::lstat(native(path).constData(), &info) != 0)
        return std::nullopt;
    const qint64 milliseconds = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

std::optional<QByteArray> DiskFileOps::readSidecar(const QString &path) const
{
    return KVSupport::RecordingsFolder::readSidecar(path);
}

std::optional<QString> DiskFileOps::symlinkTarget(const QString &path) const
{
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(native(path).constData(), buffer.data(), size_t(buffer.size()));
    if (length < 0 || length >= buffer.size())
        return std::nullopt;
    buffer.truncate(length);
    return QFile::decodeName(buffer);
}

std::optional<FileError> DiskFileOps::writeAtomically(const QString &path, const QByteArray &data)
{
    if (const auto failure = KVSupport::SaveFile::write(path, data))
        return FileError{failure->message};
    return std::nullopt;
}

std::optional<FileError> DiskFileOps::createDirectories(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    qsizetype from = 1;
    while (true) {
        const qsizetype slash = clean.indexOf(u'/', from);
        const QString prefix = slash < 0 ? clean : clean.left(slash);
        if (::mkdir(native(prefix).constData(), 0777) != 0 && !(errno == EEXIST && isDirectory(prefix)))
            return result(false);
        if (slash < 0)
            return std::nullopt;
        from = slash + 1;
    }
}

std::optional<FileError> DiskFileOps::moveWithoutReplacing(const QString &from, const QString &to)
{
    return result(::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) ==
                  0);
}

std::optional<FileError> DiskFileOps::renameReplacing(const QString &from, const QString &to)
{
    return result(::rename(native(from).constData(), native(to).constData()) == 0);
}

std::optional<FileError> DiskFileOps::createSymlink(const QString &path, const QString &target)
{
    return result(::symlink(native(target).constData(), native(path).constData()) == 0);
}

std::optional<FileError> DiskFileOps::removeFile(const QString &path)
{
    return result(::unlink(native(path).constData()) == 0);
}

std::optional<FileError> DiskFileOps::removeEmptyDirectory(const QString &path)
{
    return result(::rmdir(native(path).constData()) == 0);
}
