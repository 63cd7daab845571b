#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SettingsSections;
class UpdateCenter;

// The application's menu commands; the main window places them. Main thread.
class AppCommands : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application's menu commands")
    Q_PROPERTY(QString checkForUpdatesText READ checkForUpdatesText CONSTANT)
    Q_PROPERTY(QString aboutText READ aboutText CONSTANT)
    Q_PROPERTY(QString settingsText READ settingsText CONSTANT)
    Q_PROPERTY(QString settingsShortcut READ settingsShortcut CONSTANT)
    Q_PROPERTY(QString quitText READ quitText CONSTANT)
    Q_PROPERTY(QString quitShortcut READ quitShortcut CONSTANT)

public:
    AppCommands(UpdateCenter &updates, SettingsSections &sections, QObject *parent = nullptr);

    static QString checkForUpdatesText() { return QStringLiteral("Check for Updates…"); }
    static QString aboutText() { return QStringLiteral("About Kestova Content System"); }
    static QString settingsText() { return QStringLiteral("Settings…"); }
    static QString settingsShortcut() { return QStringLiteral("Ctrl+,"); }
    static QString quitText() { return QStringLiteral("Quit Kestova Content System"); }
    static QString quitShortcut() { return QStringLiteral("Ctrl+Q"); }

    // A manual check, and the settings window on Updates, where its outcome
    // shows (the main window's banner shows offers only).
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void about();
    // Opens the settings window, on `section` (a raw value) when given.
    Q_INVOKABLE void settings(const QString &section = QString());
    // Ends the process (closing windows does not).
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void aboutRequested();
    void settingsRequested();

private:
    UpdateCenter &m_updates;
    SettingsSections &m_sections;
};
