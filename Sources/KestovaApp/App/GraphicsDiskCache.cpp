#include "App/GraphicsDiskCache.h"

#include "State/DiskRoom.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcGraphicsCache, "kestova.graphicscache")

// Mesa's index: the cache's total size (64 bits), then 65,536 keys of 20
// bytes.
constexpr off_t indexBytes = 8 + 65536 * 20;

void turnOff(const QString &why)
{
    qputenv("MESA_SHADER_CACHE_DISABLE", QByteArrayLiteral("true"));
    qputenv("MESA_GLSL_CACHE_DISABLE", QByteArrayLiteral("true"));
    qCWarning(lcGraphicsCache).noquote() << why + QStringLiteral(": the graphics driver keeps no shader cache on "
                                                                 "disk for this session");
}

// Every page of the index backed on its disk; the system's reason when not.
std::optional<QString> backIndex(const QString &cache)
{
    const QString dir = cache + QStringLiteral("/mesa_shader_cache");
    // The driver makes neither when it can't; it then keeps no cache.
    if (!QDir().mkpath(dir))
        return std::nullopt;
    const QString path = dir + QStringLiteral("/index");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::nullopt;
    struct stat status = {};
    int error = 0;
    if (::fstat(fd, &status) == 0 && (status.st_size == 0 || status.st_size == indexBytes))
        error = ::posix_fallocate(fd, 0, indexBytes);
    ::close(fd);
    if (error == 0)
        return std::nullopt;
    return QStringLiteral("%1 can't be given its room (%2)").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

namespace GraphicsDiskCache {

QString folder()
{
    for (const char *name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return QFile::decodeName(qgetenv(name));
    }
    if (!qEnvironmentVariableIsEmpty("XDG_CACHE_HOME"))
        return QFile::decodeName(qgetenv("XDG_CACHE_HOME"));
    return QDir::homePath() + QStringLiteral("/.cache");
}

bool prepare()
{
    // Turned off already: the driver won't look at the index.
    for (const char *name : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"}) {
        const QByteArray value = qgetenv(name).toLower();
        if (value == "1" || value == "true" || value == "yes" || value == "y")
            return false;
    }
    const QString cache = folder();
    const std::optional<DiskRoom> room = DiskRoom::of(cache);
    if (room && room->full()) {
        turnOff(QStringLiteral("%1 bytes free on the disk of %2").arg(room->available).arg(cache));
        return true;
    }
    if (const std::optional<QString> why = backIndex(cache)) {
        turnOff(*why);
        return true;
    }
    return false;
}

} // namespace GraphicsDiskCache
