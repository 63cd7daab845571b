#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

// "Show in File Manager" and "Open in Default Player": shows files selected
// in the desktop's file manager (org.freedesktop.FileManager1.ShowItems on
// the session bus), else opens the folder of the first one; opens a file with
// the default application for its type. Neither waits nor reports: the
// answers are not the views' business.
class FileManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Opener = std::function<void(const QUrl &)>;

    // `open` hands a file or folder to the desktop (QDesktopServices when empty).
    explicit FileManager(QDBusConnection bus = QDBusConnection::sessionBus(), Opener open = {},
                         QObject *parent = nullptr);
    static FileManager *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Q_INVOKABLE void reveal(const QStringList &paths);
    Q_INVOKABLE void open(const QString &path);

private:
    QDBusConnection m_bus;
    Opener m_open;
};
