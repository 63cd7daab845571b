#include "Library/RecordingImporter.h"

#include "Descriptor.h"
#include "ImportPlan.h"
#include "Library/VideoMetadata.h"
#include "LocalPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using KVSupport::Descriptor;
namespace LocalPath = KVSupport::LocalPath;

const QString copyFailed = QStringLiteral("Couldn't copy the file: ");
const QString stillWritten = QStringLiteral("The file is still being written; add it once it is complete.");

QString sentence(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray encoded(const QString &path)
{
    return LocalPath::toNative(path);
}

// Whether the file still has the size and modification time it had.
bool unchanged(const struct stat &before, const struct stat &after)
{
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

using Folder = std::unique_ptr<DIR, int (*)(DIR *)>;

Folder openFolder(const QByteArray &path)
{
    return Folder(::opendir(path.constData()), &::closedir);
}

// The access mode in /proc/<pid>/fdinfo/<fd> ("flags:\t<octal>"); none
// when it can't be read.
std::optional<int> accessMode(const QByteArray &fdinfo)
{
    QFile file(QString::fromLocal8Bit(fdinfo));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : file.readAll().split('\n')) {
        bool octal = false;
        const int flags = line.startsWith("flags:") ? line.mid(6).trimmed().toInt(&octal, 8) : 0;
        if (octal)
            return flags & O_ACCMODE;
    }
    return std::nullopt;
}

// Whether a process has the file `info` describes open for writing (a copy
// under way, a download): among the processes /proc lets us look into,
// which are the user's own.
bool openForWriting(const struct stat &info)
{
    const Folder processes = openFolder("/proc");
    while (const dirent *process = processes ? ::readdir(processes.get()) : nullptr) {
        if (process->d_name[0] < '1' || process->d_name[0] > '9')
            continue;
        const QByteArray base = QByteArray("/proc/") + process->d_name;
        const Folder fds = openFolder(base + "/fd");
        while (const dirent *fd = fds ? ::readdir(fds.get()) : nullptr) {
            struct stat opened
            {
            };
            if (fd->d_name[0] == '.' || ::stat((base + "/fd/" + fd->d_name).constData(), &opened) != 0 ||
                opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)
                continue;
            const std::optional<int> mode = accessMode(base + "/fdinfo/" + fd->d_name);
            if (mode == O_WRONLY || mode == O_RDWR)
                return true;
        }
    }
    return false;
}

// A name beside the final one that no scan takes for a recording.
QString hiddenName(const QString &folder, const QString &finalName)
{
    return folder + QStringLiteral("/.") + finalName + QStringLiteral(".import-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Renames `from` to `to` only while `to` does not exist; 0 or the error.
int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = encoded(from);
    const QByteArray target = encoded(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int code = errno;
    if (code != EINVAL && code != ENOSYS)
        return code;
    // A file system without the flag: a new link never replaces either.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    ::unlink(source.constData());
    return 0;
}

std::optional<QString> copyAll(int source, int target)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    for (;;) {
        ssize_t count = ::read(source, buffer.data(), buffer.size());
        if (count == 0)
            return std::nullopt;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return sentence(errno);
        }
        const char *next = buffer.data();
        while (count > 0) {
            const ssize_t written = ::write(target, next, std::size_t(count));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return sentence(errno);
            }
            next += written;
            count -= written;
        }
    }
}

// Syncs and closes `file`; the error when either fails.
int finish(Descriptor &file)
{
    if (::fsync(file.get()) != 0)
        return errno;
    return file.close() ? 0 : errno;
}

// A new file at `path` holding `bytes`, synced; 0 or the error (then no
// file is left).
int writeNew(const QString &path, const QByteArray &bytes)
{
    Descriptor file(::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (file.get() < 0)
        return errno;
    qsizetype offset = 0;
    int code = 0;
    while (offset < bytes.size() && code == 0) {
        const ssize_t written = ::write(file.get(), bytes.constData() + offset, std::size_t(bytes.size() - offset));
        if (written >= 0)
            offset += written;
        else if (errno != EINTR)
            code = errno;
    }
    if (code == 0)
        code = finish(file);
    if (code != 0)
        ::unlink(encoded(path).constData());
    return code;
}

void syncFolder(const QString &folder)
{
    const Descriptor handle(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.get() >= 0)
        ::fsync(handle.get());
}

QSet<QString> takenStems(const QString &folder)
{
    QSet<QString> taken;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        taken.insert(QFileInfo(name).completeBaseName());
    return taken;
}

} // namespace

namespace RecordingImporter {

QStringList removeLeftovers(const QString &folder, const QDateTime &now)
{
    static const QRegularExpression partial(
        QStringLiteral("^\\..+\\.import-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const qint64 before = now.addSecs(-3600).toSecsSinceEpoch();
    QStringList removed;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!partial.match(name).hasMatch())
            continue;
        const QByteArray path = encoded(folder + u'/' + name);
        struct stat info
        {
        };
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_mtim.tv_sec < before &&
            ::unlink(path.constData()) == 0)
            removed.append(name);
    }
    return removed;
}

QStringList nameFilterPatterns()
{
    QStringList patterns;
    for (const QString &extension : ImportPlan::allowedExtensions())
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return patterns;
}

std::variant<QString, Failure> importFile(const QString &source, const QString &folder, const QDateTime &now,
                                          const Hooks &hooks)
{
    if (!ImportPlan::isAllowed(source))
        return Failure{QStringLiteral("Use an mp4, mov, m4a, mp3 or wav file.")};
    // The name as it reads: a byte that isn't UTF-8 shows as U+FFFD.
    const QString name = LocalPath::shown(QFileInfo(source).fileName());
    const QString extension = QFileInfo(source).suffix().toLower();

    // Opened without waiting, so that a pipe or a device named like a video
    // is refused instead of blocking the import; links are followed.
    Descriptor input(::open(encoded(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (input.get() < 0)
        return Failure{copyFailed + sentence(errno)};
    struct stat info
    {
    };
    if (::fstat(input.get(), &info) != 0)
        return Failure{copyFailed + sentence(errno)};
    if (!S_ISREG(info.st_mode))
        return Failure{copyFailed + QStringLiteral("“%1” is not a regular file.").arg(name)};
    ::fcntl(input.get(), F_SETFL, ::fcntl(input.get(), F_GETFL) & ~O_NONBLOCK);
    // A file that is still being copied (or downloaded) would be cut off,
    // and its media often can't be read yet.
    if (openForWriting(info))
        return Failure{stillWritten};
    if (info.st_size == 0)
        return Failure{QStringLiteral("“%1” is empty.").arg(name)};

    // The file that was checked is the one measured and copied. A file
    // whose length can't be read still imports (as one second long); one
    // without any sound or picture is no recording.
    const QString opened = QStringLiteral("/proc/self/fd/%1").arg(input.get());
    const std::optional<VideoMetadata::Media> media = VideoMetadata::media(opened);
    if (!media)
        return Failure{QStringLiteral("“%1” holds no audio or video that can be read.").arg(name)};

    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(encoded(folder).toStdString()), made);
    if (made)
        return Failure{QString::fromStdString(made.message())};

    QSet<QString> taken = takenStems(folder);
    if (hooks.listed)
        hooks.listed();
    QString stem = ImportPlan::stem(now, taken);

    const QByteArray sidecar = ImportPlan::sidecarBytes(
        ImportPlan::sidecar(ImportPlan::title(name), now, media->durationSeconds, ImportPlan::isAudio(source), name));

    const QString partial = hiddenName(folder, stem + u'.' + extension);
    Descriptor output(::open(encoded(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (output.get() < 0)
        return Failure{copyFailed + sentence(errno)};
    std::optional<QString> copyError =
        hooks.copy ? hooks.copy(input.get(), output.get()) : copyAll(input.get(), output.get());
    if (!copyError) {
        if (const int code = finish(output))
            copyError = sentence(code);
    }
    if (copyError) {
        ::unlink(encoded(partial).constData());
        return Failure{copyFailed + *copyError};
    }
    // A file that another program is still writing changes while it is
    // copied; its copy would be cut off.
    struct stat after
    {
    };
    struct stat copied
    {
    };
    if (::fstat(input.get(), &after) != 0 || !unchanged(info, after) ||
        ::stat(encoded(partial).constData(), &copied) != 0 || copied.st_size != info.st_size) {
        ::unlink(encoded(partial).constData());
        return Failure{stillWritten};
    }

    // The sidecar claims the stem: one the recorder made meanwhile for the
    // same minute is kept, and the next free stem is taken instead.
    for (;;) {
        const QString temporary = hiddenName(folder, stem + QStringLiteral(".json"));
        int code = writeNew(temporary, sidecar);
        if (code == 0) {
            code = renameNoReplace(temporary, folder + u'/' + stem + QStringLiteral(".json"));
            if (code != 0)
                ::unlink(encoded(temporary).constData());
        }
        if (code == 0)
            break;
        if (code != EEXIST) {
            ::unlink(encoded(partial).constData());
            return Failure{sentence(code)};
        }
        taken.insert(stem);
        stem = ImportPlan::stem(now, taken);
    }

    if (const int code = renameNoReplace(partial, folder + u'/' + stem + u'.' + extension)) {
        ::unlink(encoded(folder + u'/' + stem + QStringLiteral(".json")).constData());
        ::unlink(encoded(partial).constData());
        return Failure{copyFailed + sentence(code)};
    }
    syncFolder(folder);
    return stem;
}

} // namespace RecordingImporter
