#include "Tray/PresenceService.h"

#include "PrivateSessionBus.h"
#include "QtPrinters.h"
#include "RecorderBus.h"

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace KVSupport;

TEST(PresenceService, TellsTheContentProgramWhereTheRecorderIs)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    for (const bool inTray : {true, false}) {
        SCOPED_TRACE(inTray);
        QDBusConnection recorder = bus.connect();
        ASSERT_TRUE(recorder.registerService(RecorderBus::service));
        const PresenceService presence(recorder, inTray);
        ASSERT_TRUE(presence.isExported());

        const QDBusPendingReply<QString> reply = bus.connect().asyncCall(QDBusMessage::createMethodCall(
            RecorderBus::service, RecorderBus::objectPath, RecorderBus::interface, RecorderBus::whereMethod));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply.isFinished(); }, 30000));
        ASSERT_TRUE(reply.isValid()) << reply.error().message().toStdString();
        EXPECT_EQ(reply.value(), inTray ? RecorderBus::inTray : RecorderBus::inWindow);
        recorder.unregisterService(RecorderBus::service);
    }
}

// Whether its set-up needs the user, as the recorder last showed it.
TEST(PresenceService, TellsWhetherTheSetUpNeedsTheUser)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection recorder = bus.connect();
    ASSERT_TRUE(recorder.registerService(RecorderBus::service));
    PresenceService presence(recorder, false);
    ASSERT_TRUE(presence.isExported());
    QDBusConnection content = bus.connect();
    for (const bool attention : {false, true, false}) {
        presence.setNeedsAttention(attention);
        const QDBusPendingReply<bool> reply = content.asyncCall(QDBusMessage::createMethodCall(
            RecorderBus::service, RecorderBus::objectPath, RecorderBus::interface, RecorderBus::attentionMethod));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply.isFinished(); }, 30000));
        ASSERT_TRUE(reply.isValid()) << reply.error().message().toStdString();
        EXPECT_EQ(reply.value(), attention);
    }
}

} // namespace
