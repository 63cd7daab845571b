#include "App/GraphicsDiskCache.h"

#include "State/DiskRoom.h"
#include "UserEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcGraphicsCache, "kestova.graphicscache")

// The driver's index: the cache's total size (64 bits), then 65,536 keys
// of 20 bytes.
constexpr off_t indexBytes = 8 + 65536 * 20;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder the user named for the driver's cache: the driver reads the
// newer name, and the older one only when the newer isn't set.
std::optional<QString> usersFolder()
{
    for (const char *name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"}) {
        if (qEnvironmentVariableIsSet(name))
            return qEnvironmentVariableIsEmpty(name) ? std::nullopt : std::optional(qEnvironmentVariable(name));
    }
    return std::nullopt;
}

// Where the driver keeps its cache: the user's folder, else the program's.
QString indexPath()
{
    return usersFolder().value_or(GraphicsDiskCache::folder()) + QStringLiteral("/mesa_shader_cache/index");
}

// Whether the driver's disk cache is off: it reads the newer name, and the
// older one only when the newer isn't set.
bool cacheOff()
{
    const char *name = qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE") ? "MESA_SHADER_CACHE_DISABLE"
                                                                              : "MESA_GLSL_CACHE_DISABLE";
    const QByteArray value = qgetenv(name).toLower();
    return value == "1" || value == "true" || value == "yes" || value == "y";
}

void turnOff(const QString &why)
{
    KVSupport::UserEnvironment::setForThisProgram("MESA_SHADER_CACHE_DISABLE", QByteArrayLiteral("true"));
    qCWarning(lcGraphicsCache).noquote() << why + QStringLiteral(": the graphics driver keeps no shader cache on "
                                                                 "disk for this session");
}

// Blocks for the first `bytes` of the file `fd`, its contents kept; the
// system's reason when it has no room for them.
std::optional<QString> back(int fd, off_t bytes, const QString &path)
{
    if (const int error = ::posix_fallocate(fd, 0, bytes))
        return QStringLiteral("%1 can't be given its room (%2)").arg(path, systemError(error));
    return std::nullopt;
}

// An empty index backed whole in place of `path`, made beside it and then
// put in its place, so that no index with holes is ever there.
std::optional<QString> replaceIndex(const QString &path)
{
    QByteArray made = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(made.data(), O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("%1 can't be made (%2)").arg(path, systemError(errno));
    std::optional<QString> why = back(fd, indexBytes, path);
    ::close(fd);
    if (!why && ::rename(made.constData(), QFile::encodeName(path).constData()) != 0)
        why = QStringLiteral("%1 can't be replaced (%2)").arg(path, systemError(errno));
    if (why)
        ::unlink(made.constData());
    return why;
}

// Every page of the index backed on its disk; the reason when not.
std::optional<QString> backIndex()
{
    const QString path = indexPath();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return QStringLiteral("%1 can't be made").arg(QFileInfo(path).path());
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT ? replaceIndex(path)
                               : QStringLiteral("%1 can't be looked at (%2)").arg(path, systemError(errno));
    // One of another size is another driver version's, or damage: the driver
    // would stretch it with holes. Anything but a file (a link) is replaced
    // too: the driver's writes stay in this folder.
    if (!S_ISREG(status.st_mode) || status.st_size != indexBytes) {
        const std::optional<QString> why = replaceIndex(path);
        if (!why)
            qCInfo(lcGraphicsCache).noquote() << path + QStringLiteral(" replaced: it was no index of this driver's");
        return why;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return QStringLiteral("%1 can't be opened (%2)").arg(path, systemError(errno));
    const std::optional<QString> why = back(fd, indexBytes, path);
    ::close(fd);
    return why;
}

} // namespace

namespace GraphicsDiskCache {

QString folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Kestova Content System");
}

bool prepare()
{
    if (cacheOff())
        return false;
    const std::optional<QString> users = usersFolder();
    const QString cache = users.value_or(folder());
    if (users)
        qCInfo(lcGraphicsCache).noquote() << QStringLiteral("the graphics driver keeps its shader cache in %1, the "
                                                            "folder the environment names")
                                                 .arg(cache);
    else
        KVSupport::UserEnvironment::setForThisProgram("MESA_SHADER_CACHE_DIR", QFile::encodeName(cache));
    const std::optional<DiskRoom> room = DiskRoom::of(cache);
    if (room && room->full()) {
        turnOff(QStringLiteral("%1 bytes free on the disk of %2").arg(room->available).arg(cache));
        return true;
    }
    if (const std::optional<QString> why = backIndex()) {
        turnOff(*why);
        return true;
    }
    return false;
}

void backDriverIndex()
{
    if (cacheOff())
        return;
    const QString path = indexPath();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    struct stat status = {};
    std::optional<QString> why;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        why = back(fd, status.st_size, path);
    ::close(fd);
    if (why)
        qCWarning(lcGraphicsCache).noquote() << *why;
}

} // namespace GraphicsDiskCache
