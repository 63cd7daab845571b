#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class PermissionsModel;
class QDialog;
class QPushButton;
class QVBoxLayout;
class Settings;

// The content of the first-run window: what the recorder does, the set-up
// checklist with the state of each permission, and Done. It follows the
// permissions: a granted camera or microphone turns its row into the
// satisfied form while the window is open; the window-title row is read
// again at every refresh.
class FirstRunView : public QWidget
{
    Q_OBJECT

public:
    // `trayAvailable` false: the desktop shows no tray icons, and the view
    // says so and how to get them.
    FirstRunView(PermissionsModel &permissions, std::function<void()> onDone, bool trayAvailable = true,
                 QWidget *parent = nullptr);

    QPushButton *doneButton() const { return m_done; }

public Q_SLOTS:
    // Rebuilds the checklist rows from the permissions as they are now.
    void refreshChecklist();

private:
    PermissionsModel &m_permissions;
    QVBoxLayout *m_rows;
    QPushButton *m_done;
};

// The one first-run window of the process: created by the first show(),
// kept (closing only hides it) and brought back by later calls.
class FirstRunWindow
{
public:
    explicit FirstRunWindow(PermissionsModel &permissions);
    ~FirstRunWindow();
    // Whether the desktop shows tray icons; read when the window is built.
    void setTrayAvailable(bool available) { m_trayAvailable = available; }
    FirstRunWindow(const FirstRunWindow &) = delete;
    FirstRunWindow &operator=(const FirstRunWindow &) = delete;

    // Shows the window centred on the screen (creating it the first time),
    // raises it and asks for the focus.
    void show();

    // At the recorder's first start for this user: stores the flag first,
    // so a crash while the window is open does not bring it back, then
    // shows the window. Returns whether it was shown.
    bool showOnce(Settings &settings);

    // Null until the first show().
    QDialog *window() const { return m_window.get(); }
    FirstRunView *view() const { return m_view; }

private:
    PermissionsModel &m_permissions;
    bool m_trayAvailable = true;
    std::unique_ptr<QDialog> m_window;
    FirstRunView *m_view = nullptr;
};
