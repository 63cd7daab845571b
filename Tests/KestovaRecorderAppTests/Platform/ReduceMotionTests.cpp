#include "Platform/ReduceMotion.h"
#include "Tray/MenuBarIconAnimator.h"

#include "PrivateSessionBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// The desktop portal's Settings interface, answering one GNOME key the way
// the real portal's Read does: a variant inside a variant. It lives on a
// thread of its own, as the real one lives in its own process, so that the
// blocking calls of the code under test can be answered.
class FakePortalSettings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    std::atomic<bool> enableAnimations = true;

public Q_SLOTS:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (nameSpace != QStringLiteral("org.gnome.desktop.interface") || key != QStringLiteral("enable-animations"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(enableAnimations.load())));
    }
};

// A private session bus with the fake portal on it.
class PortalBus
{
public:
    PortalBus()
    {
        if (m_bus.address().isEmpty())
            return;
        m_portalThread.start();
        settings->moveToThread(&m_portalThread);
        QDBusConnection portal = m_bus.connect();
        m_portalName = portal.name();
        portal.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), settings,
                              QDBusConnection::ExportAllSlots);
        portal.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_clientName = m_bus.connect().name();
    }
    ~PortalBus()
    {
        QDBusConnection::disconnectFromBus(m_clientName);
        QDBusConnection::disconnectFromBus(m_portalName);
        m_portalThread.quit();
        m_portalThread.wait();
        delete settings; // its thread has ended
    }

    QDBusConnection client() const { return QDBusConnection(m_clientName); }

    void announceChange() const
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
               << QVariant::fromValue(QDBusVariant(settings->enableAnimations.load()));
        QDBusConnection(m_portalName).send(signal);
    }

    FakePortalSettings *settings = new FakePortalSettings;

private:
    PrivateSessionBus m_bus;
    QThread m_portalThread;
    QString m_portalName;
    QString m_clientName;
};

} // namespace

TEST(ReduceMotionTests, readsTheDesktopAnimationSettingThroughThePortal)
{
    PortalBus bus;
    ASSERT_TRUE(bus.client().isConnected());
    bus.settings->enableAnimations = false;
    EXPECT_TRUE(ReduceMotion::isOn(bus.client()));
    bus.settings->enableAnimations = true;
    EXPECT_FALSE(ReduceMotion::isOn(bus.client()));
}

TEST(ReduceMotionTests, aPortalChangeMakesTheAnimatorReadTheSettingAgain)
{
    PortalBus bus;
    ASSERT_TRUE(bus.client().isConnected());
    MenuBarIconAnimator animator([] { return 0.0; }, [&] { return ReduceMotion::isOn(bus.client()); });
    ReduceMotion::watch(&animator, SLOT(reduceMotionSettingChanged()), bus.client());
    animator.setWantsAnimation(true);
    EXPECT_TRUE(animator.isTicking());

    bus.settings->enableAnimations = false;
    bus.announceChange();
    EXPECT_TRUE(QTest::qWaitFor([&] { return animator.reduceMotion(); }, 10000));
    EXPECT_FALSE(animator.isTicking());
}

#include "ReduceMotionTests.moc"
