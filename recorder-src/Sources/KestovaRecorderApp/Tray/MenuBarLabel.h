#pragma once

#include "MenuBarIconState.h"

#include <QObject>
#include <QPointer>

class MenuBarIconAnimator;
class QSystemTrayIcon;

// The recorder's face in the tray: keeps the tray icon's image and tool tip
// in step with the icon state, and runs the pulse animator only while the
// state is animated. The image is redrawn on every change of the state, of
// the animator's clock or reduced-motion setting, and of the palette.
class MenuBarLabel : public QObject
{
    Q_OBJECT

public:
    // Takes ownership of `animator`; a null one is replaced by the live
    // animator. `tray` stays the caller's.
    MenuBarLabel(QSystemTrayIcon *tray, MenuBarIconAnimator *animator = nullptr, QObject *parent = nullptr);

    MenuBarIconState state() const { return m_state; }
    void setState(const MenuBarIconState &state);

    MenuBarIconAnimator *animator() const { return m_animator; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redraw();

    QPointer<QSystemTrayIcon> m_tray;
    MenuBarIconAnimator *m_animator;
    MenuBarIconState m_state;
};
