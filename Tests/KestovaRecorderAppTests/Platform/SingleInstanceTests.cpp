#include "Platform/AppInfo.h"
#include "Platform/SingleInstance.h"

#include "PrivateSessionBus.h"
#include "QtPrinters.h"
#include "TempHome.h"

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

const QString recorder = QString::fromUtf16(AppInfo::recorderId);
const QString legacy = QString::fromUtf16(AppInfo::legacyRecorderId);

SingleInstance::Claim claimRecorder(SingleInstance &instance)
{
    return instance.claim(recorder, AppInfo::sameAppBundleIdentifiers(recorder));
}

QString ownerOf(QDBusConnection &bus, const QString &name)
{
    return bus.interface()->serviceOwner(name).value();
}

} // namespace

TEST(AppInfoTests, sameAppIdentifiersAddOnlyAThirdId)
{
    const QStringList fixed{recorder, legacy};
    EXPECT_EQ(AppInfo::sameAppBundleIdentifiers(std::nullopt), fixed);
    EXPECT_EQ(AppInfo::sameAppBundleIdentifiers(recorder), fixed);
    EXPECT_EQ(AppInfo::sameAppBundleIdentifiers(legacy), fixed);
    EXPECT_EQ(AppInfo::sameAppBundleIdentifiers(QStringLiteral("com.veltrano.kestovarecorder.dev")),
              (QStringList{recorder, legacy, QStringLiteral("com.veltrano.kestovarecorder.dev")}));
}

TEST(SingleInstanceTests, secondInstanceOnTheBusIsTurnedAwayAndTheFirstKeepsItsName)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection observer = bus.connect();
    ASSERT_TRUE(observer.isConnected());

    auto first = std::make_unique<SingleInstance>(bus.connect(), QString());
    ASSERT_EQ(claimRecorder(*first), SingleInstance::Claim::first);
    const QString firstOwner = ownerOf(observer, recorder);
    ASSERT_FALSE(firstOwner.isEmpty());
    {
        SingleInstance second(bus.connect(), QString());
        EXPECT_EQ(claimRecorder(second), SingleInstance::Claim::alreadyRunning);
    }
    EXPECT_EQ(ownerOf(observer, recorder), firstOwner);

    // When the first one ends, the name is free for the next start.
    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !observer.interface()->isServiceRegistered(recorder).value(); }, 10000));
    SingleInstance third(bus.connect(), QString());
    EXPECT_EQ(claimRecorder(third), SingleInstance::Claim::first);
}

TEST(SingleInstanceTests, aLiveLegacyRecorderTurnsTheRecorderAwayAndAGoneOneDoesNot)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection observer = bus.connect();
    QString legacyConnection;
    {
        QDBusConnection legacyProcess = bus.connect();
        ASSERT_TRUE(legacyProcess.interface()->registerService(legacy).isValid());
        legacyConnection = legacyProcess.name();
    }
    {
        SingleInstance recorderInstance(bus.connect(), QString());
        EXPECT_EQ(claimRecorder(recorderInstance), SingleInstance::Claim::alreadyRunning);
    }
    EXPECT_FALSE(observer.interface()->isServiceRegistered(recorder).value());
    EXPECT_TRUE(observer.interface()->isServiceRegistered(legacy).value());

    // The legacy process ends: its connection closes and the bus frees its name.
    QDBusConnection::disconnectFromBus(legacyConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !observer.interface()->isServiceRegistered(legacy).value(); }, 10000));
    SingleInstance recorderInstance(bus.connect(), QString());
    EXPECT_EQ(claimRecorder(recorderInstance), SingleInstance::Claim::first);
}

TEST(SingleInstanceTests, withoutABusTheLockFileDecides)
{
    TempHome home;
    const QDBusConnection noBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + home.path(QStringLiteral("no-bus")), QStringLiteral("no-bus"));
    ASSERT_FALSE(noBus.isConnected());

    auto first = std::make_unique<SingleInstance>(noBus, home.runtimeDir());
    ASSERT_EQ(claimRecorder(*first), SingleInstance::Claim::first);
    const QString lockFile = home.runtimeDir() + u'/' + recorder + QStringLiteral(".lock");
    EXPECT_TRUE(QFile::exists(lockFile));
    EXPECT_EQ(QFile::permissions(lockFile) & 0x0077, 0); // no group or other bits
    {
        SingleInstance second(noBus, home.runtimeDir());
        EXPECT_EQ(claimRecorder(second), SingleInstance::Claim::alreadyRunning);
    }
    // The turned-away attempt did not take the lock from the first one.
    {
        SingleInstance third(noBus, home.runtimeDir());
        EXPECT_EQ(claimRecorder(third), SingleInstance::Claim::alreadyRunning);
    }
    first.reset();
    SingleInstance afterExit(noBus, home.runtimeDir());
    EXPECT_EQ(claimRecorder(afterExit), SingleInstance::Claim::first);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

TEST(SingleInstanceTests, withoutABusAHeldLegacyLockTurnsTheRecorderAway)
{
    TempHome home;
    const QDBusConnection noBus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + home.path(QStringLiteral("no-bus")), QStringLiteral("no-bus-legacy"));
    SingleInstance legacyProcess(noBus, home.runtimeDir());
    ASSERT_EQ(legacyProcess.claim(legacy, AppInfo::sameAppBundleIdentifiers(legacy)), SingleInstance::Claim::first);

    SingleInstance recorderInstance(noBus, home.runtimeDir());
    EXPECT_EQ(claimRecorder(recorderInstance), SingleInstance::Claim::alreadyRunning);
    EXPECT_FALSE(QFile::exists(home.runtimeDir() + u'/' + recorder + QStringLiteral(".lock")));
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus-legacy"));
}
