#include "Ledger/LedgerFile.h"
#include "Net/QtHttpClient.h"
#include "Publishing/BufferQueueAPI.h"
#include "Publishing/DraftScheduling.h"
#include "Publishing/URLSessionPublisherTransport.h"

#include "BufferFake.h"
#include "MemorySecretBackend.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "UploadServiceFake.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(LiveDraftConfirm, SchedulesADraftThroughTheLiveTransportAndQueueReader)
{
    BufferFake buffer;
    UploadServiceFake uploads;
    QtHttpClient client{buffer.server().clientConfiguration()}; // one certificate for every fake
    MemorySecretBackend backend;
    Keychain vault{backend};
    vault.set(buffer.key(), QStringLiteral("buffer.apiKey"));
    vault.set(QStringLiteral("account-token-91c2"), QStringLiteral("account.accessToken"));
    URLSessionPublisherTransport::resetLastBufferMessage();
    QJsonArray week;
    for (const char *day : {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"})
        week.append(QJsonObject{{QStringLiteral("day"), QString::fromLatin1(day)},
                                {QStringLiteral("times"), QJsonArray{QStringLiteral("12:00")}},
                                {QStringLiteral("paused"), false}});
    buffer.addChannel({.id = QStringLiteral("c1"),
                       .service = QStringLiteral("tiktok"),
                       .name = QStringLiteral("One"),
                       .timezone = QStringLiteral("Europe/Berlin"),
                       .postingSchedule = week});
    buffer.addPost({.id = QStringLiteral("d1"), .channelId = QStringLiteral("c1"), .status = QStringLiteral("draft")});

    QTemporaryDir dir;
    const QString state = dir.path() + QStringLiteral("/state");
    const QString workspace = dir.path() + QStringLiteral("/workspace");
    const QString key = QStringLiteral("rec/01_a.mp4");
    writeFile(workspace + QStringLiteral("/output/") + key, QByteArray(2048, 'v'));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    LedgerFile::mutate(state, [&](ReelLedger &ledger) {
        ledger.approve(key, now.addSecs(-60));
        ledger.reels[key].posts.insert(
            QStringLiteral("c1"), ChannelPost{QStringLiteral("d1"), now, ChannelPost::Status::draft, {}, true, now});
    });

    AppConfig config;
    config.apiURL = uploads.apiURL();
    const PublishingEndpoints endpoints{.buffer = buffer.endpoint()};
    const SchedulerEnv env{state,
                           workspace,
                           {},
                           {{QStringLiteral("c1"), QStringLiteral("tiktok"), QStringLiteral("One")}},
                           std::make_shared<URLSessionPublisherTransport>(client, vault, config, endpoints),
                           std::make_shared<BufferQueueAPI>(client, vault, endpoints),
                           now,
                           QStringLiteral("app"),
                           std::make_shared<PassPace>(std::chrono::milliseconds(0))};
    const DraftScheduling::Preview preview = DraftScheduling::preview(env);
    ASSERT_EQ(preview.rows.size(), 1) << preview.notes.join(u'\n').toStdString();
    const ScheduleAssignment planned = preview.rows[0].assignment;
    EXPECT_EQ(planned.dueAt.toTimeZone(QTimeZone("Europe/Berlin")).time(), QTime(12, 0));

    const DraftScheduling::Outcome outcome = DraftScheduling::confirm(env, {planned});

    EXPECT_EQ(outcome.scheduled, 1) << outcome.lines.join(u'\n').toStdString();
    EXPECT_EQ(uploads.tickets().size(), 1);
    EXPECT_EQ(uploads.puts().size(), 1);
    ASSERT_EQ(buffer.count(BufferFake::Operation::edit), 1);
    const QJsonObject input = buffer.variables(BufferFake::Operation::edit).value(0).value(u"input").toObject();
    EXPECT_EQ(input.value(u"id").toString(), QStringLiteral("d1"));
    EXPECT_EQ(QDateTime::fromString(input.value(u"dueAt").toString(), Qt::ISODateWithMs), planned.dueAt);
    const ChannelPost post = LedgerFile::load(state).entry(key).posts.value(QStringLiteral("c1"));
    EXPECT_EQ(post.status, ChannelPost::Status::scheduled);
    EXPECT_EQ(post.postId, QStringLiteral("d1"));
    EXPECT_EQ(post.videoURL, UploadServiceFake::publicURL(1));
    const QString log = QString::fromUtf8(readFile(state + QStringLiteral("/scheduler.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("[schedule-drafts] scheduled rec/01_a.mp4 on One for ") +
                             planned.dueAt.toUTC().toString(Qt::ISODate)))
        << log.toStdString();
}

} // namespace
