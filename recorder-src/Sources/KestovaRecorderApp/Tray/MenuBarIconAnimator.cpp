#include "Tray/MenuBarIconAnimator.h"

#include "Platform/ReduceMotion.h"

#include <QDateTime>

namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 referenceDateMs = 978307200000;

} // namespace

MenuBarIconAnimator::MenuBarIconAnimator(QObject *parent)
    : MenuBarIconAnimator(
          &MenuBarIconAnimator::systemTime, [] { return ReduceMotion::isOn(); }, parent)
{
    ReduceMotion::watch(this, SLOT(reduceMotionSettingChanged()));
}

MenuBarIconAnimator::MenuBarIconAnimator(Clock clock, MotionSetting readReduceMotion, QObject *parent)
    : QObject(parent), m_clock(std::move(clock)), m_readReduceMotion(std::move(readReduceMotion)),
      m_reduceMotion(m_readReduceMotion())
{
    m_timer.setInterval(frameIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MenuBarIconAnimator::tick);
}

double MenuBarIconAnimator::systemTime()
{
    return double(QDateTime::currentMSecsSinceEpoch() - referenceDateMs) / 1000.0;
}

void MenuBarIconAnimator::setWantsAnimation(bool wants)
{
    m_wantsAnimation = wants;
    update();
}

void MenuBarIconAnimator::reduceMotionSettingChanged()
{
    const bool reduce = m_readReduceMotion();
    if (reduce != m_reduceMotion) {
        m_reduceMotion = reduce;
        Q_EMIT reduceMotionChanged();
    }
    update();
}

void MenuBarIconAnimator::update()
{
    if (m_wantsAnimation && !m_reduceMotion) {
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
}

void MenuBarIconAnimator::tick()
{
    m_time = m_clock();
    Q_EMIT timeChanged();
}
