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

// What the recorder writes, asked each time: its capture and the parts it
// converts, and the last part of a call paused because the disk is full.
TEST(PresenceService, TellsWhatItWritesAndWhichCallIsPausedForRoom)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection recorder = bus.connect();
    ASSERT_TRUE(recorder.registerService(RecorderBus::service));
    PresenceService presence(recorder, true);
    ASSERT_TRUE(presence.isExported());
    QDBusConnection content = bus.connect();
    const auto ask = [&] {
        const QDBusPendingReply<QStringList, QString> reply = content.asyncCall(QDBusMessage::createMethodCall(
            RecorderBus::service, RecorderBus::objectPath, RecorderBus::interface, RecorderBus::writingMethod));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.isFinished(); }, 30000));
        EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
        return std::pair(reply.argumentAt<0>(), reply.argumentAt<1>());
    };
    EXPECT_EQ(ask(), std::pair(QStringList(), QString())) << "nothing before the model is wired";

    PresenceService::WritingNow now;
    presence.setWriting([&now] { return now; });
    const QString part = QStringLiteral("2026-12-17_2300");
    const PresenceService::WritingNow answers[] = {
        {{part}, {}},
        {{}, part},
        {{part, part + QStringLiteral("-2")}, {}},
        {{}, {}},
    };
    for (const PresenceService::WritingNow &answer : answers) {
        now = answer;
        EXPECT_EQ(ask(), std::pair(answer.baseNames, answer.pausedAfter));
    }
}

} // namespace
