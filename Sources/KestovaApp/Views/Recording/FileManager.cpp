#include "Views/Recording/FileManager.h"

#include "State/DesktopOpener.h"

#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(lcDesktop, "kestova.desktop")

FileManager *instance = nullptr;

} // namespace

FileManager::FileManager(QDBusConnection bus, Opener open, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_open(open ? std::move(open) : Opener(&DesktopOpener::open))
{
    if (!instance)
        instance = this;
}

FileManager::~FileManager()
{
    if (instance == this)
        instance = nullptr;
}

FileManager *FileManager::shared()
{
    return instance;
}

FileManager *FileManager::create(QQmlEngine *, QJSEngine *)
{
    if (instance) {
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    }
    return new FileManager(QDBusConnection::sessionBus()); // owned by the engine
}

void FileManager::reveal(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString &path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    const QString folder = QFileInfo(paths.first()).absolutePath();
    // One file is named itself; several by the folder they are in.
    const QString place = paths.size() == 1 ? paths.first() : folder;
    const auto openFolder = [this, folder, place] {
        if (!m_open(QUrl::fromLocalFile(folder)))
            refuse(noFileManagerMessage, place);
    };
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
    if (!m_open(QUrl::fromLocalFile(path)))
        refuse(noOpenerMessage, path);
}

void FileManager::copyPath(const QString &path) const
{
    QGuiApplication::clipboard()->setText(path);
}

void FileManager::refuse(const QString &message, const QString &path)
{
    qCInfo(lcDesktop).noquote() << message << path;
    Q_EMIT refused(message, path);
}
