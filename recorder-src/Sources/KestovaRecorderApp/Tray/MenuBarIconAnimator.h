#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// The clock of the tray icon's recording pulse. While the icon wants
// animation and the desktop does not ask for reduced motion, a timer ticks
// twelve times a second and sets `time` to the clock's current value; the
// icon is redrawn on every change. Otherwise no timer runs and `time` keeps
// its last value.
class MenuBarIconAnimator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double time READ time NOTIFY timeChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    // Seconds since 1 January 2001 00:00:00 UTC.
    using Clock = std::function<double()>;
    // Whether the desktop currently asks for reduced motion.
    using MotionSetting = std::function<bool()>;

    static constexpr int frameIntervalMs = 1000 / 12;

    // The live animator: the system clock and the desktop's setting, read
    // again whenever the desktop reports a change.
    explicit MenuBarIconAnimator(QObject *parent = nullptr);
    MenuBarIconAnimator(Clock clock, MotionSetting readReduceMotion, QObject *parent = nullptr);

    static double systemTime();

    double time() const { return m_time; }
    bool reduceMotion() const { return m_reduceMotion; }
    bool wantsAnimation() const { return m_wantsAnimation; }
    bool isTicking() const { return m_timer.isActive(); }

    // Every assignment starts or stops the timer as needed.
    void setWantsAnimation(bool wants);

public Q_SLOTS:
    // Reads the desktop's setting again.
    void reduceMotionSettingChanged();

Q_SIGNALS:
    void timeChanged();
    void reduceMotionChanged();

private:
    void update();
    void tick();

    Clock m_clock;
    MotionSetting m_readReduceMotion;
    double m_time = 0;
    bool m_reduceMotion = false;
    bool m_wantsAnimation = false;
    QTimer m_timer;
};
