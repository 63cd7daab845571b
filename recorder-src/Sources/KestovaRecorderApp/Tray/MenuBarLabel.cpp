#include "Tray/MenuBarLabel.h"

#include "Tray/MenuBarIconAnimator.h"
#include "Tray/MenuBarIconRenderer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QSystemTrayIcon>

MenuBarLabel::MenuBarLabel(QSystemTrayIcon *tray, MenuBarIconAnimator *animator, QObject *parent)
    : QObject(parent), m_tray(tray), m_animator(animator ? animator : new MenuBarIconAnimator)
{
    m_animator->setParent(this);
    connect(m_animator, &MenuBarIconAnimator::timeChanged, this, &MenuBarLabel::redraw);
    connect(m_animator, &MenuBarIconAnimator::reduceMotionChanged, this, &MenuBarLabel::redraw);
    qApp->installEventFilter(this);
    m_animator->setWantsAnimation(m_state.isAnimated());
    redraw();
}

void MenuBarLabel::setState(const MenuBarIconState &state)
{
    if (state == m_state)
        return;
    const bool wasAnimated = m_state.isAnimated();
    m_state = state;
    if (m_state.isAnimated() != wasAnimated)
        m_animator->setWantsAnimation(m_state.isAnimated());
    redraw();
}

bool MenuBarLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        redraw();
    return QObject::eventFilter(watched, event);
}

void MenuBarLabel::redraw()
{
    if (!m_tray)
        return;
    const auto appearance = MenuBarIconRenderer::appearanceOf(QGuiApplication::palette());
    m_tray->setIcon(MenuBarIconRenderer::icon(m_state, m_animator->time(), m_animator->reduceMotion(), appearance));
    m_tray->setToolTip(MenuBarIconRenderer::accessibilityDescription(m_state));
}
