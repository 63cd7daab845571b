#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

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
    explicit FileManager(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    static FileManager *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Q_INVOKABLE void reveal(const QStringList &paths);
    Q_INVOKABLE void open(const QString &path);

Q_SIGNALS:
    // A reveal fell back to opening the folder (no file manager answered).
    void folderOpened(const QString &folder);

private:
    QDBusConnection m_bus;
};
