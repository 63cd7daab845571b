#include "Views/FileManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

FileManager::FileManager(QDBusConnection bus, Opener open, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)),
      m_open(open ? std::move(open) : Opener([](const QUrl &url) { QDesktopServices::openUrl(url); }))
{
}

FileManager *FileManager::create(QQmlEngine *, QJSEngine *)
{
    return new FileManager; // owned by the engine
}

void FileManager::reveal(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString &path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    const QString folder = QFileInfo(paths.first()).absolutePath();
    const auto openFolder = [this, folder] { m_open(QUrl::fromLocalFile(folder)); };
    if (!m_bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, openFolder] {
        watcher->deleteLater();
        if (watcher->isError())
            openFolder();
    });
}

void FileManager::open(const QString &path)
{
    m_open(QUrl::fromLocalFile(path));
}
