#include "App/GraphicsDiskCache.h"

#include "State/DiskRoom.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcGraphicsCache, "kestova.graphicscache")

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

bool turnOffWhenFull()
{
    const QString cache = folder();
    const std::optional<DiskRoom> room = DiskRoom::of(cache);
    if (!room || !room->full())
        return false;
    qputenv("MESA_SHADER_CACHE_DISABLE", QByteArrayLiteral("true"));
    qputenv("MESA_GLSL_CACHE_DISABLE", QByteArrayLiteral("true"));
    qCWarning(lcGraphicsCache).noquote() << QStringLiteral("%1 bytes free on the disk of %2: the graphics driver "
                                                           "keeps no shader cache on disk for this session")
                                                .arg(room->available)
                                                .arg(cache);
    return true;
}

} // namespace GraphicsDiskCache
