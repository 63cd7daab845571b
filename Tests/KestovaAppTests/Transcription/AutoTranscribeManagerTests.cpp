#include "Transcription/AutoTranscribeManager.h"

#include "Clips/AutoFindManager.h"
#include "Library/MediaFixtures.h"
#include "Library/RecordingStore.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "Transcription/Transcriber.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Recordings in a real store over a workspace whose pipeline is not set up,
// so that every transcription fails at once.
class AutoTranscribeTest : public testing::Test
{
protected:
    AutoTranscribeTest()
    {
        QObject::connect(&queue, &Transcriber::statesChanged, [this] {
            for (const Recording &recording : store.recordings()) {
                const Transcriber::State state = queue.state(recording.stem);
                if (state == Transcriber::State::running(Transcriber::preparingText) &&
                    running.value(recording.stem) != state) {
                    handedOver.append(recording.stem);
                }
                running.insert(recording.stem, state);
            }
        });
    }

    // A recording of the folder: its media file (a video that plays, or
    // `media`) and, unless told otherwise, a finished sidecar.
    void add(const QString &stem, const char *startedAt, bool ended = true, const QByteArray &media = {})
    {
        const QString folder = home.videos() + QStringLiteral("/Kestova/");
        const QString clip = home.path(QStringLiteral("clip.mp4"));
        ASSERT_TRUE(QFileInfo::exists(clip) || MediaFixtures::video(clip, 160, 90, 1));
        if (media.isNull())
            ASSERT_TRUE(QDir().mkpath(folder) && QFile::copy(clip, folder + stem + QStringLiteral(".mp4")));
        else
            writeFile(folder + stem + QStringLiteral(".mp4"), media, QDateTime::currentDateTime().addSecs(-60));
        if (startedAt) {
            writeFile(folder + stem + QStringLiteral(".json"),
                      QByteArray("{\"startedAt\": \"") + startedAt + "\", \"endedAt\": " +
                          (ended ? QByteArray("\"2026-03-04T23:00:00Z\"") : QByteArray("null")) + "}");
        }
    }

    void refresh()
    {
        bool applied = false;
        store.refresh([&] { applied = true; });
        ASSERT_TRUE(waitFor([&] { return applied; }));
    }

    AutoTranscribeManager::Options options(std::chrono::milliseconds interval)
    {
        return AutoTranscribeManager::Options{
            .transcriber = &queue,
            .defaults = [this] { return defaults(); },
            .isReady = [this] { return ready; },
            .interval = interval,
        };
    }

    UserDefaults defaults() const { return UserDefaults::forApplication(home.configHome(), QStringLiteral("app")); }
    QString workspace() const { return home.path(QStringLiteral("workspace")); }

    TempHome home;
    RecordingStore store{home.videos() + QStringLiteral("/Kestova"), workspace(), home.path(QStringLiteral("thumbs")),
                         home.path(QStringLiteral("state"))};
    Transcriber queue;
    bool ready = true;
    QStringList handedOver;
    QHash<QString, Transcriber::State> running;
};

TEST_F(AutoTranscribeTest, NewestFirstAtMostTwiceAndOnlyOnceSetUp)
{
    add(QStringLiteral("2026-03-04_1000"), "2026-03-04T10:00:00Z");
    add(QStringLiteral("2026-03-04_1100"), "2026-03-04T11:00:00Z");
    add(QStringLiteral("2026-03-04_1200"), "2026-03-04T12:00:00Z", false); // still open
    add(QStringLiteral("2026-03-04_1300"), nullptr);                       // no sidecar
    add(QStringLiteral("2026-03-04_1400"), "2026-03-04T14:00:00Z");
    writeFile(workspace() + QStringLiteral("/jobs/2026-03-04_1400/words_all.json"), "{}");
    // The open one is the call the recorder writes.
    store.setRecorderActivity({.source = RecorderActivity::Source::Told,
                               .heardAt = QDateTime::currentDateTime(),
                               .writing = {QStringLiteral("2026-03-04_1200")}});
    refresh();
    ASSERT_EQ(store.recordings().size(), 5);
    // Recordings still being probed wait for their probe.
    ASSERT_TRUE(waitFor([&] {
        return std::none_of(store.recordings().cbegin(), store.recordings().cend(),
                            [&](const Recording &recording) { return store.isProbing(recording.stem); });
    }));

    ready = false;
    AutoTranscribeManager manager(options(50ms));
    manager.start(&store);
    manager.evaluate(&store);
    EXPECT_TRUE(handedOver.isEmpty());
    EXPECT_EQ(manager.attempts(QStringLiteral("2026-03-04_1100")), 0);

    ready = true;
    ASSERT_TRUE(waitFor([&] {
        return handedOver.size() == 4 && queue.states().size() == 2 &&
               !queue.isActive(QStringLiteral("2026-03-04_1000")) && !queue.isActive(QStringLiteral("2026-03-04_1100"));
    })) << handedOver.join(u',').toStdString();
    EXPECT_EQ(handedOver.mid(0, 2),
              (QStringList{QStringLiteral("2026-03-04_1100"), QStringLiteral("2026-03-04_1000")}));
    EXPECT_EQ(handedOver.count(QStringLiteral("2026-03-04_1100")), 2);
    EXPECT_EQ(handedOver.count(QStringLiteral("2026-03-04_1000")), 2);
    EXPECT_EQ(queue.state(QStringLiteral("2026-03-04_1000")).kind, Transcriber::State::Kind::Failed);

    // Further evaluations hand nothing over: both attempts are used up.
    for (int i = 0; i < 3; ++i)
        manager.evaluate(&store);
    EXPECT_EQ(handedOver.size(), 4);
    EXPECT_EQ(manager.attempts(QStringLiteral("2026-03-04_1100")), 2);
    EXPECT_EQ(manager.attempts(QStringLiteral("2026-03-04_1200")), 0);
    EXPECT_EQ(manager.attempts(QStringLiteral("2026-03-04_1400")), 0);
}

TEST_F(AutoTranscribeTest, OffSwitchStoreChangesAndASecondStart)
{
    add(QStringLiteral("2026-03-04_1000"), "2026-03-04T10:00:00Z");
    refresh();
    UserDefaults settings = defaults();
    settings.setValue(AutoTranscribeManager::enabledKey, false);

    AutoTranscribeManager manager(options(1h));
    manager.start(&store);
    EXPECT_EQ(manager.attempts(QStringLiteral("2026-03-04_1000")), 0);

    // A second start neither evaluates nor subscribes again.
    settings.setValue(AutoTranscribeManager::enabledKey, QStringLiteral("not a flag")); // counts as on
    manager.start(&store);
    EXPECT_EQ(manager.attempts(QStringLiteral("2026-03-04_1000")), 0);

    // A recording the user is transcribing already is skipped, uncounted.
    Recording mine = store.recordings().first();
    bool mineDone = false;
    queue.transcribe(mine, workspace(), [&] { mineDone = true; });
    manager.evaluate(&store);
    EXPECT_EQ(manager.attempts(mine.stem), 0);
    ASSERT_TRUE(waitFor([&] { return mineDone; }));

    // A change of the store brings an evaluation. A recording waits for its
    // probe, whose end is a change of its own: the new one, and mine, whose
    // try failed at once, once its probe is done too (on a busy machine it
    // can end after the new one's).
    add(QStringLiteral("2026-03-04_1100"), "2026-03-04T11:00:00Z");
    refresh();
    ASSERT_TRUE(waitFor([&] {
        return handedOver.contains(QStringLiteral("2026-03-04_1100")) && manager.attempts(mine.stem) >= 1;
    })) << handedOver.join(u',').toStdString();
    EXPECT_EQ(manager.attempts(QStringLiteral("2026-03-04_1100")), 1);

    settings.remove(AutoTranscribeManager::enabledKey);
    EXPECT_TRUE(AutoTranscribeManager::isEnabled(settings));
    settings.setValue(AutoTranscribeManager::enabledKey, false);
    EXPECT_FALSE(AutoTranscribeManager::isEnabled(settings));
}

TEST_F(AutoTranscribeTest, AFileThatCantBeReadIsNotHandedOver)
{
    add(QStringLiteral("2026-03-04_1000"), "2026-03-04T10:00:00Z", true, QByteArray(4096, 'x'));
    add(QStringLiteral("2026-03-04_1100"), "2026-03-04T11:00:00Z");
    refresh();
    AutoTranscribeManager manager(options(50ms));
    manager.start(&store);

    // The readable one is handed over (twice: it fails without a pipeline),
    // the other never, also not while its probe was still under way.
    ASSERT_TRUE(waitFor([&] { return handedOver.size() == 2; }));
    ASSERT_TRUE(waitFor([&] {
        return store.recordings().at(1).unreadable == Recording::Unreadable::NoMedia &&
               !queue.isActive(QStringLiteral("2026-03-04_1100"));
    }));
    manager.evaluate(&store);
    EXPECT_EQ(handedOver, (QStringList{QStringLiteral("2026-03-04_1100"), QStringLiteral("2026-03-04_1100")}));
    EXPECT_EQ(manager.attempts(QStringLiteral("2026-03-04_1000")), 0);
}

// Preferences that can't be read may hold the user's "off": automatic
// transcription and automatic content finding count as off until they read.
// Before, a set-up user's recordings were all transcribed (and, with the
// service, searched for reels) on the defaults.
TEST_F(AutoTranscribeTest, PreferencesThatCantBeReadTurnAutomaticWorkOff)
{
    const QString stem = QStringLiteral("2026-03-04_1000");
    add(stem, "2026-03-04T10:00:00Z");
    refresh();
    ASSERT_TRUE(waitFor([&] { return !store.isProbing(stem); }));
    writeFile(defaults().filePath(), "[General]\n\xff\xfe\n");
    AutoTranscribeManager manager(options(1h));
    manager.start(&store);
    manager.evaluate(&store);
    EXPECT_TRUE(handedOver.isEmpty());
    EXPECT_EQ(manager.attempts(stem), 0);
    EXPECT_FALSE(AutoTranscribeManager::isEnabled(defaults()));
    EXPECT_FALSE(AutoFindManager::isEnabled(defaults()));

    // Once they read, the switches are as stored (here: not at all, on).
    writeFile(defaults().filePath(), "[General]\n");
    EXPECT_TRUE(AutoFindManager::isEnabled(defaults()));
    manager.evaluate(&store);
    EXPECT_EQ(manager.attempts(stem), 1);
}

// The recorder stopped without writing the end (a full disk, a crash): once
// nothing writes the file any more, the call is over and is transcribed.
TEST_F(AutoTranscribeTest, ACallWhoseSidecarNeverGotItsEndIsHandedOverOnceNothingWritesIt)
{
    const QString stem = QStringLiteral("2026-03-04_1000");
    add(stem, "2026-03-04T10:00:00Z", false);
    QFile video(home.videos() + QStringLiteral("/Kestova/") + stem + QStringLiteral(".mp4"));
    ASSERT_TRUE(video.open(QIODevice::ReadOnly) &&
                video.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    refresh();
    AutoTranscribeManager manager(options(50ms));
    manager.start(&store);
    EXPECT_TRUE(waitFor([&] { return handedOver.contains(stem); }));
}

} // namespace
