#include "MenuBarIconAnimator.h"
#include "ReduceMotion.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUuid>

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
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(10000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        const QString address = QString::fromUtf8(m_daemon.readLine().trimmed());
        m_portalThread.start();
        settings->moveToThread(&m_portalThread);
        QDBusConnection portal = QDBusConnection::connectToBus(address, m_portalName);
        portal.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), settings,
                              QDBusConnection::ExportAllSlots);
        portal.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::connectToBus(address, m_clientName);
    }
    ~PortalBus()
    {
        QDBusConnection::disconnectFromBus(m_clientName);
        QDBusConnection::disconnectFromBus(m_portalName);
        m_portalThread.quit();
        m_portalThread.wait();
        delete settings; // its thread has ended
        m_daemon.kill();
        m_daemon.waitForFinished(10000);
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
    QProcess m_daemon;
    QThread m_portalThread;
    QString m_portalName = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString m_clientName = QUuid::createUuid().toString(QUuid::WithoutBraces);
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
