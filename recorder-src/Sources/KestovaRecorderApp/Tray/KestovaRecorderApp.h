#pragma once

#include "Tray/MenuContent.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

class AppDelegate;
class MenuBarLabel;
class PresenceService;
class QApplication;
class RecorderWindow;

// The recorder's one scene: a tray item whose icon is the menu-bar label
// and whose context menu is the menu content, both following the model, its
// settings, devices, permissions and login item. A burst of changes is
// shown once, on the next turn of the event loop, and the menu is brought
// up to date again each time it opens.
//
// On a desktop that shows no tray icons the scene also shows the recorder's
// own small window (RecorderWindow) with the status, the start and stop
// buttons, the menu and Quit, tells the user in a notification, and the
// first-run window says so too. Which of the two it shows, it tells the
// content program on the session bus (PresenceService).
class KestovaRecorderApp : public QObject
{
    Q_OBJECT

public:
    explicit KestovaRecorderApp(std::unique_ptr<AppDelegate> delegate,
                                bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable(),
                                QObject *parent = nullptr);
    ~KestovaRecorderApp() override;

    // Whether a graphical session is there to show the recorder in
    // (DISPLAY, WAYLAND_DISPLAY, or a Qt platform chosen by name); without
    // one the program says so and ends with status 1.
    static bool hasDisplay();
    static const char *noDisplayMessage();

    AppDelegate &delegate() const { return *m_delegate; }
    MenuContent &content() const { return *m_content; }
    QMenu &menu() { return m_menu; }
    QSystemTrayIcon &trayIcon() { return m_tray; }
    MenuBarLabel &label() const { return *m_label; }
    // The window shown for want of a tray; null while there is a tray.
    RecorderWindow *window() const { return m_window.get(); }

    // The whole program inside `application`: ends at once with status 0
    // when another recorder runs; otherwise builds the delegate and the
    // scene, runs the launch and then the event loop until Quit. Returns
    // the exit status.
    static int run(QApplication &application);

protected:
    // The application's Quit (the menu's item ends up there) becomes the
    // delegate's orderly quit: the loop ends when the recording is kept.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the five objects as they are now.
    void refresh();

    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MenuContent> m_content;
    QMenu m_menu;
    QSystemTrayIcon m_tray;
    MenuBarLabel *m_label;
    std::unique_ptr<RecorderWindow> m_window;
    std::unique_ptr<PresenceService> m_presence;
    QTimer m_refreshSoon;
};
