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

// The one place that hands files and folders to the desktop for the views:
// "Show in File Manager" shows files selected in the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems on the session bus), else opens
// the folder of the first one; "Open in Default Player", "Open output
// folder" and "Edit brand" open a file or folder with the default
// application for its type. Neither waits. Where the desktop has no
// application for the address (common on a bare Linux session), `refused`
// says so with the place, so the window can show where the file is instead
// of doing nothing. Owned by the composition root and reached as shared().
// Main thread.
class FileManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Hands a file or folder to the desktop; false when it refuses.
    using Opener = std::function<bool(const QUrl &)>;

    static inline const QString noOpenerMessage =
        QStringLiteral("The desktop has no application that opens this. It is here:");
    static inline const QString noFileManagerMessage =
        QStringLiteral("The desktop has no file manager that shows this. It is here:");

    // `open` hands a file or folder to the desktop (DesktopOpener when empty).
    // The bus is named by every caller: a default constructor would be the
    // one the QML engine (Qt 6.4) makes its singleton with, past create(),
    // so that the views heard another object than shared().
    explicit FileManager(QDBusConnection bus, Opener open = {}, QObject *parent = nullptr);
    ~FileManager() override;
    // The first one made, until it is destroyed.
    static FileManager *shared();
    // The views' singleton: shared() when there is one, else one of the engine's own.
    static FileManager *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Q_INVOKABLE void reveal(const QStringList &paths);
    Q_INVOKABLE void open(const QString &path);
    // The place a refusal names, to the clipboard as it is spelled.
    Q_INVOKABLE void copyPath(const QString &path) const;

Q_SIGNALS:
    // The desktop refused: `message` says what failed, `path` is the place.
    void refused(const QString &message, const QString &path);

private:
    void refuse(const QString &message, const QString &path); // logs and emits `refused`

    QDBusConnection m_bus;
    Opener m_open;
};
