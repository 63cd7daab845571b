#include "App/LibraryWarmUp.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStringList>
#include <QThreadPool>

namespace {

// The modules the pane imports that the window does not, in the order it
// reaches them.
constexpr const char *paneModules[] = {"QtQuick/Controls/Basic", "QtQuick/Templates", "QtQuick/Controls/impl",
                                       "QtQuick/Window", "QtMultimedia"};

// The plugin library a module's qmldir names ("plugin NAME", or "optional
// plugin NAME"); empty when it names none.
QString pluginOf(const QString &moduleDir)
{
    QFile qmldir(moduleDir + QStringLiteral("/qmldir"));
    if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!qmldir.atEnd()) {
        const QList<QByteArray> words = qmldir.readLine().simplified().split(' ');
        const qsizetype at = words.value(0) == "optional" ? 1 : 0;
        if (words.size() > at + 1 && words.at(at) == "plugin")
            return moduleDir + QStringLiteral("/lib") + QString::fromUtf8(words.at(at + 1)) + QStringLiteral(".so");
    }
    return {};
}

QStringList panePlugins()
{
    QStringList plugins;
    const QString imports = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    for (const char *module : paneModules) {
        const QString plugin = pluginOf(imports + u'/' + QLatin1String(module));
        if (!plugin.isEmpty())
            plugins.append(plugin);
    }
    return plugins;
}

QStringList mediaBackend()
{
    const QString backend = qEnvironmentVariable("QT_MEDIA_BACKEND");
    if (backend.isEmpty() || !backend.contains(QRegularExpression(QStringLiteral("^[a-z0-9]+$"))))
        return {};
    return {QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia/lib") + backend +
            QStringLiteral("mediaplugin.so")};
}

// In the order the pane needs them; one after the other, as the loader
// takes them anyway. The libraries are found on the worker too: no file is
// read on the main thread or the render thread for them.
// The QML plugins are made here as well, not only mapped: the type loader
// then finds each one made and asks the dynamic loader for nothing. Asking
// it (for a plugin's entry point) waits for its one lock, which the media
// backend's load below holds for as long as it maps and relocates the libav
// libraries, so that the pane was not even read before the backend was in.
void loadOnWorker()
{
    QThreadPool::globalInstance()->start([] {
        // Qt's plugin loaders share a loaded library and its plugin object
        // by the file's name; both stay for them (neither a QPluginLoader
        // nor a QLibrary going away unloads).
        for (const QString &path : panePlugins()) {
            QPluginLoader plugin(path);
            // As Qt's own plugin factories do with a plugin made on another
            // thread: it lives on the main thread, where QML uses it.
            if (QObject *instance = plugin.instance())
                instance->moveToThread(QCoreApplication::instance()->thread());
        }
        for (const QString &path : mediaBackend()) {
            QLibrary library(path);
            library.load();
        }
    });
}

} // namespace

namespace LibraryWarmUp {

void start(QQuickWindow *window)
{
    if (!window)
        return;
    // The swap is reported on the render thread: it only hands the work on.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [] { loadOnWorker(); },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
}

} // namespace LibraryWarmUp
