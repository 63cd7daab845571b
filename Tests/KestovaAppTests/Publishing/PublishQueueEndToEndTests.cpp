#include "Publishing/PublishQueue.h"

#include "BufferFake.h"
#include "ClientProbe.h"
#include "MemorySecretBackend.h"
#include "Net/Keychain.h"
#include "Net/QtHttpClient.h"
#include "Publishing/Litterbox.h"
#include "Publishing/PublishState.h"
#include "Publishing/Publisher.h"
#include "Publishing/URLSessionPublisherTransport.h"
#include "QtPrinters.h"
#include "State/AppState.h"
#include "TemporaryHostFake.h"
#include "TestFiles.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The live transport against the Buffer fake and the fake temporary host.
TEST(PublishQueueEndToEnd, JobBecomesAScheduledBufferPostOnce)
{
    BufferFake buffer;
    TemporaryHostFake host;
    QtHttpClient client{buffer.server().clientConfiguration()};
    ClientProbe probe{client};
    MemorySecretBackend backend;
    Keychain vault{backend};
    vault.set(buffer.key(), u"buffer.apiKey"_s);
    URLSessionPublisherTransport transport(
        probe, vault, AppConfig{}, PublishingEndpoints{.buffer = buffer.endpoint(), .temporaryHost = host.endpoint()});
    ASSERT_TRUE(transport.isTemporaryHosting());

    QTemporaryDir dir;
    const PublishQueue::Places places{
        .workspace = dir.path() + u"/workspace"_s, .state = dir.path() + u"/state"_s, .temporaryHosting = true};
    ASSERT_FALSE(AppState{places.state}.saveChannels({{u"c1"_s, u"instagram"_s, u"Studio"_s}}));
    writeFile(places.workspace + u"/output/clip.mp4"_s, "the video");
    const QByteArray job = R"({"video":"output/clip.mp4","caption":"Watch this"})";
    writeFile(places.workspace + u"/publish-queue/clip.json"_s, job);

    const QStringList lines = PublishQueue::process(transport, places);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(u"Publish clip: Studio [instagram] "_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(u" scheduled [hosting: temporary]"_s)) << lines[0].toStdString();

    const std::optional<PublishResult> result =
        PublishResult::decode(readFile(places.workspace + u"/publish-queue/done/clip.json"_s));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->channels.size(), 1);
    const std::optional<BufferFake::Post> post = buffer.post(*result->channels[0].postId);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, u"scheduled"_s);
    EXPECT_EQ(post->channelId, u"c1"_s);
    EXPECT_EQ(host.uploads().size(), 1);

    const PublishState state = PublishState::load(places.state + u"/schedule.json"_s).state;
    ASSERT_EQ(state.uploads.size(), 1);
    const QString hosted = state.uploads.first().url;
    EXPECT_TRUE(Litterbox::isHostedURL(hosted));
    EXPECT_TRUE(QJsonDocument(post->input).toJson().contains(hosted.toUtf8()));
    ASSERT_EQ(state.posted.size(), 1);
    EXPECT_EQ(state.posted.first().value(u"c1"_s).postId, *result->channels[0].postId);

    // Dropped again: skipped, and no request reaches Buffer or the host.
    const int requests = buffer.requestCount();
    writeFile(places.workspace + u"/publish-queue/clip.json"_s, job);
    const QStringList again = PublishQueue::process(transport, places);
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again[0].contains(u" skipped"_s)) << again[0].toStdString();
    EXPECT_EQ(buffer.requestCount(), requests);
    EXPECT_EQ(host.uploads().size(), 1);
}

} // namespace
