#include "FileSystemAccess.h"

#include <KVSupport/RecordingsFolder.h>

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

namespace {

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

bool FileSystemAccess::exists(const QString &path) const
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

std::optional<QList<FileSystemAccess::Entry>> FileSystemAccess::listVisibleEntries(const QString &folder) const
{
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(nativeFolder.constData()), &::closedir);
    if (!dir)
        return std::nullopt;
    QList<Entry> entries;
    errno = 0;
    while (const dirent *item = ::readdir(dir.get())) {
        if (item->d_name[0] == '.')
            continue;
        Entry entry{.name = QFile::decodeName(item->d_name), .sizeBytes = std::nullopt};
        struct stat info
        {
        };
        const QByteArray entryPath = nativeFolder + '/' + item->d_name;
        if (::stat(entryPath.constData(), &info) == 0 && S_ISREG(info.st_mode))
            entry.sizeBytes = static_cast<qint64>(info.st_size);
        entries.append(entry);
        errno = 0;
    }
    if (errno != 0)
        return std::nullopt;
    return entries;
}

std::optional<QByteArray> FileSystemAccess::readSidecar(const QString &path) const
{
    return KVSupport::RecordingsFolder::readSidecar(path);
}

std::optional<QString> FileSystemAccess::createFolder(const QString &folder) const
{
    std::error_code error;
    std::filesystem::create_directories(nativePath(folder), error);
    if (error)
        return QString::fromStdString(error.message());
    // create_directories succeeds without change on an existing folder, but
    // not when a file has the folder's name.
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    return std::nullopt;
}

std::optional<qint64> FileSystemAccess::availableBytes(const QString &path) const
{
    struct statvfs volume
    {
    };
    if (::statvfs(QFile::encodeName(path).constData(), &volume) != 0)
        return std::nullopt;
    const auto bytes = static_cast<unsigned long long>(volume.f_bavail) * volume.f_frsize;
    if (bytes > static_cast<unsigned long long>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(bytes);
}
