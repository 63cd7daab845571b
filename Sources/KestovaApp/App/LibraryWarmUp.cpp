#include "App/MediaBackendWarmUp.h"

#include <QLibrary>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QThreadPool>

namespace MediaBackendWarmUp {

void start()
{
    const QString backend = qEnvironmentVariable("QT_MEDIA_BACKEND");
    if (backend.isEmpty() || !backend.contains(QRegularExpression(QStringLiteral("^[a-z0-9]+$"))))
        return;
    const QString path = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia/lib") + backend +
                         QStringLiteral("mediaplugin.so");
    QThreadPool::globalInstance()->start([path] {
        // Qt's plugin loader shares the loaded library by its file name; it
        // stays loaded for the player (a QLibrary going away does not unload).
        QLibrary library(path);
        library.load();
    });
}

} // namespace MediaBackendWarmUp
