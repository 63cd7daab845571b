#pragma once

#include "Tray/MenuContent.h"

#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;

// The recorder's own small window on a desktop that shows no tray icons
// (GNOME without its AppIndicator extension, a bare X server): it says so
// and how to get them, shows the status line, starts and stops recordings,
// opens the whole tray menu from "Menu" and quits. The user's close only
// minimises it, as it is the recorder's one face there. Main thread only.
class RecorderWindow : public QWidget
{
    Q_OBJECT

public:
    // `menu` is the tray's menu, shown again behind the Menu button.
    RecorderWindow(MenuContent &content, QMenu &menu, QWidget *parent = nullptr);

    // What the first-run window and this window say about the missing tray.
    static QString noTrayExplanation();
    // The notification posted at start when there is no tray.
    static QString noTrayNotification();

    // Shows the status and the buttons for `inputs`.
    void refresh(const MenuInputs &inputs);

    QLabel *status() const { return m_status; }
    QPushButton *recordButton() const { return m_record; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *discardButton() const { return m_discard; }
    QPushButton *quitButton() const { return m_quit; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPushButton *actionButton(const QString &title, MenuAction::Kind action);
    void fitHeight();

    MenuContent &m_content;
    QLabel *m_status;
    QLabel *m_warning;
    QPushButton *m_record;
    QPushButton *m_stop;
    QPushButton *m_discard;
    QPushButton *m_quit;
};
