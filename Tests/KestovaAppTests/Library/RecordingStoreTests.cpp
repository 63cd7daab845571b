#include "Library/RecordingStore.h"

#include "CapturedLog.h"
#include "Library/MediaFixtures.h"
#include "Library/OffloadStore.h"
#include "LocalPath.h"
#include "PictureKey.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QByteArray sidecar(const char *startedAt, const char *endedAt = "null")
{
    return QByteArray("{\"startedAt\": \"") + startedAt + "\", \"endedAt\": " +
           (QByteArray(endedAt) == "null" ? QByteArray("null") : '"' + QByteArray(endedAt) + '"') + "}";
}

QStringList stems(const QList<Recording> &recordings)
{
    QStringList list;
    for (const Recording &recording : recordings)
        list.append(recording.stem);
    return list;
}

const Recording *find(const QList<Recording> &recordings, const QString &stem)
{
    for (const Recording &recording : recordings) {
        if (recording.stem == stem)
            return &recording;
    }
    return nullptr;
}

// The first `fraction` of `from` as `to`: a copy that stopped part way.
bool cutShort(const QString &from, const QString &to, double fraction)
{
    const QByteArray whole = readFile(from);
    writeFile(to, whole.left(qsizetype(whole.size() * fraction)));
    return !whole.isEmpty();
}

// The boxes of a fragmented capture up to its first fragment: its header
// alone, as a capture that wrote nothing more leaves it.
bool headerOnly(const QString &fragmented, const QString &to)
{
    const QByteArray whole = readFile(fragmented);
    qsizetype at = 0;
    while (at + 8 <= whole.size() && whole.mid(at + 4, 4) != "moof")
        at += qFromBigEndian<quint32>(whole.constData() + at);
    writeFile(to, whole.left(at));
    return at > 0 && at < whole.size();
}

// Sets the file's modification time, as a file that has stood since then.
void touch(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Counts the calls queued to the application object, the way the store
// hands results from its worker threads to the main thread, as each is
// delivered.
class QueuedCallCounter : public QObject
{
public:
    QueuedCallCounter() { QCoreApplication::instance()->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

class RecordingStoreTest : public ::testing::Test
{
protected:
    QString recordings() const { return m_home.videos() + QStringLiteral("/Kestova"); }
    QString workspace() const { return m_home.path(QStringLiteral("workspace")); }
    QString state() const { return m_home.path(QStringLiteral("state")); }
    QString thumbs() const { return state() + QStringLiteral("/thumbs"); }
    QString inFolder(const QString &name) const { return recordings() + u'/' + name; }

    QList<Recording> scan() const
    {
        return RecordingStore::scan(recordings(), workspace(), state(), QDateTime::currentDateTime());
    }

    // Runs one refresh to its end.
    static void refreshAndWait(RecordingStore &store)
    {
        bool applied = false;
        store.refresh([&] { applied = true; });
        ASSERT_TRUE(waitFor([&] { return applied; }));
    }

    TempHome m_home;
};

TEST_F(RecordingStoreTest, ScanKeepsOneEntryPerStemAndListsOnlyMediaAndRecorderSidecars)
{
    // Upper case sorts first, so the .MP4 is listed before the .mov of its stem.
    writeFile(inFolder(QStringLiteral("2025-03-02_0900.MP4")));
    writeFile(inFolder(QStringLiteral("2025-03-02_0900.mov")), "longer capture");
    writeFile(inFolder(QStringLiteral("2025-03-03_0900.m4a")));
    writeFile(inFolder(QStringLiteral("2025-03-03_0900.mp4")));
    writeFile(inFolder(QStringLiteral("2025-03-04_0900.json")),
              sidecar("2025-03-04T09:00:00Z", "2025-03-04T09:30:00Z"));
    writeFile(inFolder(QStringLiteral("notes.json")), "{}");
    writeFile(inFolder(QStringLiteral(".hidden.mp4")));
    writeFile(inFolder(QStringLiteral("readme.txt")));
    QDir().mkpath(inFolder(QStringLiteral("folder.mp4")));

    const QList<Recording> listed = scan();
    EXPECT_EQ(stems(listed), (QStringList{QStringLiteral("2025-03-04_0900"), QStringLiteral("2025-03-03_0900"),
                                          QStringLiteral("2025-03-02_0900")}));

    const Recording *capture = find(listed, QStringLiteral("2025-03-02_0900"));
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->url, inFolder(QStringLiteral("2025-03-02_0900.mov")));
    EXPECT_EQ(capture->fileSize, 14);
    EXPECT_FALSE(capture->videoMissing);

    const Recording *firstListed = find(listed, QStringLiteral("2025-03-03_0900"));
    ASSERT_TRUE(firstListed);
    EXPECT_EQ(firstListed->url, inFolder(QStringLiteral("2025-03-03_0900.m4a")));

    const Recording *sidecarOnly = find(listed, QStringLiteral("2025-03-04_0900"));
    ASSERT_TRUE(sidecarOnly);
    EXPECT_TRUE(sidecarOnly->videoMissing);
    EXPECT_EQ(sidecarOnly->url, inFolder(QStringLiteral("2025-03-04_0900.mp4")));
    EXPECT_EQ(sidecarOnly->fileSize, 0);
    ASSERT_TRUE(sidecarOnly->sidecar);
    EXPECT_EQ(sidecarOnly->status.kind, Recording::Status::Kind::New);
}

TEST_F(RecordingStoreTest, OffloadRecordsListGoneVideosAndNeverPointOutsideTheFolder)
{
    writeFile(inFolder(QStringLiteral("2025-03-05_1000.mp4")));
    const OffloadRecord record{.offloadedAt = QDateTime::fromSecsSinceEpoch(1741944413, QTimeZone::utc()),
                               .sizeBefore = 4096,
                               .duration = 61.0,
                               .startedAt = std::nullopt,
                               .videoName = QStringLiteral("holiday.mov")};
    OffloadRecord escaping = record;
    escaping.videoName = QStringLiteral("../../outside.mp4");
    ASSERT_FALSE(OffloadStore::save({{QStringLiteral("2025-03-05_1000"), record},
                                     {QStringLiteral("holiday"), record},
                                     {QStringLiteral("2025-01-01_0800"), escaping},
                                     {QStringLiteral(".."), record},
                                     {QStringLiteral("sub/dir"), record}},
                                    state()));

    const QList<Recording> listed = scan();
    EXPECT_EQ(stems(listed), (QStringList{QStringLiteral("2025-03-05_1000"), QStringLiteral("2025-01-01_0800"),
                                          QStringLiteral("holiday")}));

    // Media present: the record is not attached.
    EXPECT_FALSE(find(listed, QStringLiteral("2025-03-05_1000"))->offload);

    const Recording *offloaded = find(listed, QStringLiteral("holiday"));
    EXPECT_TRUE(offloaded->videoMissing);
    EXPECT_EQ(offloaded->url, inFolder(QStringLiteral("holiday.mov")));
    EXPECT_EQ(offloaded->fileSize, 4096);
    EXPECT_EQ(offloaded->offload, record);
    EXPECT_FALSE(offloaded->sidecar);

    EXPECT_EQ(find(listed, QStringLiteral("2025-01-01_0800"))->url, inFolder(QStringLiteral("2025-01-01_0800.mp4")));
}

TEST_F(RecordingStoreTest, ScanSortsNewestFirstWithTiesByStemAndUndatedLast)
{
    writeFile(inFolder(QStringLiteral("holiday_clip.mp4")));
    writeFile(inFolder(QStringLiteral("2025-03-01_1015.mp4")));
    writeFile(inFolder(QStringLiteral("2025-03-01_1015-2.mp4")));
    // A sidecar start overrides the stem's date.
    writeFile(inFolder(QStringLiteral("2020-01-01_0000.mp4")));
    writeFile(inFolder(QStringLiteral("2020-01-01_0000.json")),
              sidecar("2026-01-01T00:00:00Z", "2026-01-01T01:00:00Z"));

    EXPECT_EQ(stems(scan()), (QStringList{QStringLiteral("2020-01-01_0000"), QStringLiteral("2025-03-01_1015-2"),
                                          QStringLiteral("2025-03-01_1015"), QStringLiteral("holiday_clip")}));
}

TEST_F(RecordingStoreTest, EmptyFolderPublishesNothing)
{
    RecordingStore store(recordings(), workspace(), thumbs(), state());
    QSignalSpy changes(&store, &RecordingStore::recordingsChanged);
    store.startWatching();
    refreshAndWait(store);
    EXPECT_TRUE(QFileInfo(recordings()).isDir());
    EXPECT_TRUE(store.recordings().isEmpty());
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(RecordingStoreTest, CopiedVideoIsPublishedByTheFolderWatchThenProbedAndThumbnailed)
{
    const QString source = m_home.path(QStringLiteral("source.mp4"));
    ASSERT_TRUE(MediaFixtures::video(source, 1920, 1080, 1));
    RecordingStore store(recordings(), workspace(), thumbs(), state());
    store.startWatching();
    refreshAndWait(store);

    ASSERT_TRUE(QFile::copy(source, inFolder(QStringLiteral("2025-03-01_1015.mp4"))));
    // Well inside the 5-second rescan: only the folder watch gets it there.
    ASSERT_TRUE(waitFor([&] { return store.recordings().size() == 1; }, 4000));

    ASSERT_TRUE(waitFor([&] { return store.recordings().at(0).probe.has_value(); }));
    EXPECT_EQ(store.recordings().at(0).probe->width, 1920);
    ASSERT_TRUE(waitFor([&] { return !store.thumbnail(QStringLiteral("2025-03-01_1015")).isNull(); }));
    EXPECT_EQ(store.thumbnail(QStringLiteral("2025-03-01_1015")).size(), QSize(640, 360));
    EXPECT_TRUE(QFileInfo::exists(thumbs() + QStringLiteral("/2025-03-01_1015.jpg")));
}

TEST_F(RecordingStoreTest, RecordingInProgressIsNotProbedAndMissingVideoShowsItsStill)
{
    // A real video, so that a probe started by mistake would succeed.
    QDir().mkpath(recordings());
    ASSERT_TRUE(MediaFixtures::video(inFolder(QStringLiteral("2025-03-01_1015.mov")), 320, 180, 1));
    writeFile(inFolder(QStringLiteral("2025-03-01_1015.json")), sidecar("2025-03-01T10:15:00Z"));
    writeFile(inFolder(QStringLiteral("2025-02-01_0900.json")),
              sidecar("2025-02-01T09:00:00Z", "2025-02-01T09:30:00Z"));
    QImage still(32, 18, QImage::Format_RGB32);
    still.fill(Qt::red);
    QDir().mkpath(state() + QStringLiteral("/stills"));
    ASSERT_TRUE(still.save(state() + QStringLiteral("/stills/2025-02-01_0900.jpg")));

    RecordingStore store(recordings(), workspace(), thumbs(), state());
    store.setRecorderActivity({.source = RecorderActivity::Source::Told,
                               .heardAt = QDateTime::currentDateTime(),
                               .writing = {QStringLiteral("2025-03-01_1015")}});
    refreshAndWait(store);
    ASSERT_EQ(store.recordings().size(), 2);
    EXPECT_EQ(store.recordings().at(0).status.kind, Recording::Status::Kind::Recording);
    // Probes are started as the scan is applied: none for this one.
    EXPECT_FALSE(store.isProbing(QStringLiteral("2025-03-01_1015")));
    ASSERT_TRUE(waitFor([&] { return !store.thumbnail(QStringLiteral("2025-02-01_0900")).isNull(); }));
    EXPECT_EQ(store.thumbnail(QStringLiteral("2025-02-01_0900")).size(), QSize(32, 18));
    ASSERT_TRUE(waitFor([&] { return !store.thumbnail(QStringLiteral("2025-03-01_1015")).isNull(); }));
    EXPECT_FALSE(store.recordings().at(0).probe);
}

// A sidecar the recorder never gave an end (it stopped on a full disk, or
// crashed) beside a file nothing writes any more is a finished recording,
// ended where its file ends; one whose capture or conversion is still being
// written is recorded still.
TEST_F(RecordingStoreTest, AnOpenSidecarIsRecordingOnlyWhileItsVideoIsBeingWritten)
{
    QDir().mkpath(recordings());
    const QDateTime now = QDateTime::currentDateTime();
    const QString finished = QStringLiteral("2026-03-07_1600");
    ASSERT_TRUE(MediaFixtures::video(inFolder(finished + QStringLiteral(".mp4")), 160, 90, 10));
    touch(inFolder(finished + QStringLiteral(".mp4")), now.addSecs(-3600));
    writeFile(inFolder(finished + QStringLiteral(".json")),
              R"({"startedAt": "2026-03-07T16:00:00Z", "callName": "Weekly sync"})");
    // A capture left behind, not converted.
    const QString leftMov = QStringLiteral("2026-03-07_1700");
    ASSERT_TRUE(MediaFixtures::video(inFolder(leftMov + QStringLiteral(".mov")), 160, 90, 2));
    touch(inFolder(leftMov + QStringLiteral(".mov")), now.addSecs(-Recording::writingWindowSeconds - 5));
    writeFile(inFolder(leftMov + QStringLiteral(".json")), sidecar("2026-03-07T17:00:00Z"));
    // A capture being converted: its .mov is done, its .mp4 is being written.
    const QString converting = QStringLiteral("2026-03-07_1800");
    ASSERT_TRUE(MediaFixtures::video(inFolder(converting + QStringLiteral(".mov")), 160, 90, 2));
    touch(inFolder(converting + QStringLiteral(".mov")), now.addSecs(-600));
    writeFile(inFolder(converting + QStringLiteral(".mp4")), "part of it");
    // Started lately: a sidecar open for 12 hours is no call under way.
    writeFile(inFolder(converting + QStringLiteral(".json")),
              sidecar(now.addSecs(-900).toUTC().toString(Qt::ISODate).toUtf8().constData()));

    RecordingStore store(recordings(), workspace(), thumbs(), state());
    refreshAndWait(store);
    ASSERT_EQ(store.recordings().size(), 3);
    const auto entry = [&](const QString &stem) { return *find(store.recordings(), stem); };
    EXPECT_EQ(entry(converting).status.kind, Recording::Status::Kind::Recording);
    EXPECT_EQ(entry(leftMov).status.kind, Recording::Status::Kind::New);
    EXPECT_EQ(entry(finished).status.kind, Recording::Status::Kind::New);

    ASSERT_TRUE(waitFor([&] { return entry(finished).probe.has_value(); }));
    const Recording recording = entry(finished);
    const QDateTime start = QDateTime(QDate(2026, 3, 7), QTime(16, 0), QTimeZone::utc());
    EXPECT_NEAR(recording.duration(now).value_or(-1), 10.0, 0.5);
    ASSERT_TRUE(recording.endedAt());
    EXPECT_NEAR(double(start.msecsTo(*recording.endedAt())) / 1000.0, 10.0, 0.5);
}

// The recorder's word is shown as soon as it changes, without waiting for
// the next rescan: a part broken off by a full disk is a paused call while
// the recorder waits for room, and finished once it no longer names it; an
// old recording copied in a moment ago (a restore from a backup) is never
// being recorded, whether no recorder runs or one writes another call.
TEST_F(RecordingStoreTest, TheRecordersWordIsShownAtOnce)
{
    QDir().mkpath(recordings());
    const QDateTime now = QDateTime::currentDateTime();
    const QString part = QStringLiteral("2026-12-17_2300");
    ASSERT_TRUE(MediaFixtures::video(inFolder(part + QStringLiteral(".mov")), 160, 90, 2));
    touch(inFolder(part + QStringLiteral(".mov")), now.addSecs(-20));
    writeFile(inFolder(part + QStringLiteral(".json")),
              sidecar(now.addSecs(-40).toUTC().toString(Qt::ISODate).toUtf8().constData()));
    const QString copied = QStringLiteral("2026-03-02_1000");
    ASSERT_TRUE(MediaFixtures::video(inFolder(copied + QStringLiteral(".mp4")), 160, 90, 1));
    writeFile(inFolder(copied + QStringLiteral(".json")), sidecar("2026-03-02T10:00:00Z"));
    const QDateTime heard = now.addSecs(-5); // before the copy, after the part's last write

    RecordingStore store(recordings(), workspace(), thumbs(), state());
    refreshAndWait(store);
    const auto kind = [&](const QString &stem) {
        const Recording *entry = find(store.recordings(), stem);
        return entry ? std::optional(entry->status.kind) : std::nullopt;
    };
    using Kind = Recording::Status::Kind;
    using Source = RecorderActivity::Source;
    // Not asked yet: the files decide, and an open sidecar that old is no
    // call under way, however fresh its file.
    EXPECT_EQ(kind(part), Kind::Recording);
    EXPECT_EQ(kind(copied), Kind::New);

    store.setRecorderActivity({.source = Source::Told, .heardAt = heard, .pausedAfter = part});
    ASSERT_TRUE(waitFor([&] { return kind(part) == Kind::Paused; }));
    EXPECT_EQ(kind(copied), Kind::New);
    EXPECT_EQ(find(store.recordings(), part)->status.label(), QStringLiteral("Paused: the disk is full"));
    // What was kept plays: its length is the part's, not the call's.
    ASSERT_TRUE(waitFor([&] { return find(store.recordings(), part)->probe.has_value(); }));
    EXPECT_NEAR(find(store.recordings(), part)->duration(now).value_or(-1), 2.0, 0.5);

    store.setRecorderActivity(
        {.source = Source::Told, .heardAt = heard, .writing = {QStringLiteral("2026-12-17_2310")}});
    ASSERT_TRUE(waitFor([&] { return kind(part) == Kind::New; }));
    EXPECT_EQ(kind(copied), Kind::New);

    store.setRecorderActivity({.source = Source::NoRecorder, .heardAt = heard});
    refreshAndWait(store);
    EXPECT_EQ(kind(part), Kind::New);
    EXPECT_EQ(kind(copied), Kind::New);
}

TEST_F(RecordingStoreTest, AnOlderScanNeverReplacesANewerResult)
{
    // The first scan still sees a recording that is gone by the time the
    // second one looks, and finishes last.
    QSemaphore releaseFirst;
    std::atomic<int> calls = 0;
    std::atomic<bool> firstReturned = false;
    Recording gone;
    gone.stem = QStringLiteral("2025-03-01_1015");
    gone.url = inFolder(QStringLiteral("2025-03-01_1015.mp4"));
    const RecordingStore::Scanner scanner = [&](const QString &, const QString &, const QString &, const QDateTime &,
                                                const RecorderActivity &) {
        if (calls.fetch_add(1) > 0)
            return QList<Recording>{};
        releaseFirst.acquire();
        firstReturned = true;
        return QList<Recording>{gone};
    };
    RecordingStore store(recordings(), workspace(), thumbs(), state(), nullptr, scanner);
    QSignalSpy changes(&store, &RecordingStore::recordingsChanged);

    int firstDone = 0, secondDone = 0;
    store.refresh([&] { ++firstDone; });
    ASSERT_TRUE(waitFor([&] { return calls.load() == 1; }));
    store.refresh([&] { ++secondDone; });
    ASSERT_TRUE(waitFor([&] { return secondDone == 1; }));
    EXPECT_EQ(firstDone, 1); // its caller is answered by the newer result

    // Its result is handed to the main thread right after it returns: wait
    // until that hand-over has been delivered.
    QueuedCallCounter handedOver;
    releaseFirst.release();
    ASSERT_TRUE(waitFor([&] { return firstReturned.load() && handedOver.count() > 0; }));
    EXPECT_TRUE(store.recordings().isEmpty());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(firstDone, 1);
}

// A start asks for several scans at once: the first result is shown
// without waiting for the later ones, and each caller is answered by a
// result at least as new as its own request.
TEST_F(RecordingStoreTest, AFinishedScanIsShownWhileALaterOneIsStillRunning)
{
    Recording one;
    one.stem = QStringLiteral("2025-03-01_1015");
    Recording two;
    two.stem = QStringLiteral("2025-03-02_1015");
    QSemaphore releaseFirst, releaseSecond;
    std::atomic<int> calls = 0;
    const RecordingStore::Scanner scanner = [&](const QString &, const QString &, const QString &, const QDateTime &,
                                                const RecorderActivity &) {
        if (calls.fetch_add(1) == 0) {
            releaseFirst.acquire();
            return QList<Recording>{one};
        }
        releaseSecond.acquire();
        return QList<Recording>{two, one};
    };
    RecordingStore store(recordings(), workspace(), thumbs(), state(), nullptr, scanner);
    // A failed check must not leave the store's threads waiting.
    const auto unblock = qScopeGuard([&] {
        releaseFirst.release();
        releaseSecond.release();
    });

    // The second scan starts once the first is running, so that the
    // scanner's calls come in the order of the scans.
    int firstDone = 0, secondDone = 0;
    store.refresh([&] { ++firstDone; });
    ASSERT_TRUE(waitFor([&] { return calls.load() == 1; }));
    store.refresh([&] { ++secondDone; });
    ASSERT_TRUE(waitFor([&] { return calls.load() == 2; }));
    releaseFirst.release();
    ASSERT_TRUE(waitFor([&] { return firstDone == 1; }));
    EXPECT_EQ(stems(store.recordings()), QStringList{one.stem});
    EXPECT_EQ(secondDone, 0);

    releaseSecond.release();
    ASSERT_TRUE(waitFor([&] { return secondDone == 1; }));
    EXPECT_EQ(stems(store.recordings()), (QStringList{two.stem, one.stem}));
    EXPECT_EQ(firstDone, 1);
}

// A scan that looked at the folder before a recording went to the Trash
// does not bring it back, even when it finishes after the rescan the move
// started.
TEST_F(RecordingStoreTest, AScanFromBeforeAMoveToTheTrashDoesNotBringTheRecordingBack)
{
    QDir().mkpath(recordings());
    // Written a while ago, so that their probes end at once: files that
    // don't read and just changed are looked at again later.
    const QDateTime minuteAgo = QDateTime::currentDateTime().addSecs(-60);
    writeFile(inFolder(QStringLiteral("2025-03-01_1015.mp4")), "bytes", minuteAgo);
    writeFile(inFolder(QStringLiteral("2025-03-02_1015.mp4")), "bytes", minuteAgo);
    // The second scan (from before the move) and the third (the rescan
    // after it) are held until the test lets each return.
    QSemaphore releaseStale, releaseRescan;
    std::atomic<bool> staleScanned = false, staleReturned = false;
    std::atomic<int> calls = 0;
    const RecordingStore::Scanner scanner = [&](const QString &folder, const QString &workspace, const QString &state,
                                                const QDateTime &now, const RecorderActivity &recorder) {
        QList<Recording> listed = RecordingStore::scan(folder, workspace, state, now, recorder);
        const int call = calls.fetch_add(1);
        if (call == 1) {
            staleScanned = true;
            releaseStale.acquire();
            staleReturned = true;
        } else if (call == 2) {
            releaseRescan.acquire();
        }
        return listed;
    };
    RecordingStore store(recordings(), workspace(), thumbs(), state(), nullptr, scanner);
    const auto unblock = qScopeGuard([&] {
        releaseStale.release();
        releaseRescan.release();
    });
    refreshAndWait(store);
    ASSERT_EQ(store.recordings().size(), 2);

    store.refresh();
    ASSERT_TRUE(waitFor([&] { return staleScanned.load(); }));
    const Recording newest = store.recordings().at(0);
    ASSERT_FALSE(store.trash(newest, RecordingTrash::Scope::MediaAndSidecar));
    ASSERT_TRUE(waitFor([&] { return calls.load() == 3 && !store.isProbing(QStringLiteral("2025-03-01_1015")); }));

    // Its result is handed to the main thread right after it returns: wait
    // until that hand-over has been delivered.
    QueuedCallCounter handedOver;
    releaseStale.release();
    ASSERT_TRUE(waitFor([&] { return staleReturned.load() && handedOver.count() > 0; }));
    EXPECT_EQ(stems(store.recordings()), QStringList{QStringLiteral("2025-03-01_1015")});

    bool rescanned = false;
    store.refresh([&] { rescanned = true; });
    releaseRescan.release();
    ASSERT_TRUE(waitFor([&] { return rescanned; }));
    EXPECT_EQ(stems(store.recordings()), QStringList{QStringLiteral("2025-03-01_1015")});
}

} // namespace

TEST_F(RecordingStoreTest, ProbesAreKeptAcrossRunsWhileTheFileKeepsItsSizeAndTime)
{
    const QString kept = QStringLiteral("2025-03-01_1015");
    const QString changed = QStringLiteral("2025-03-02_1015");
    const QString removed = QStringLiteral("2025-03-03_1015");
    for (const QString &stem : {kept, changed, removed})
        ASSERT_TRUE(MediaFixtures::video(inFolder(stem + QStringLiteral(".mp4")), 320, 180, 1));
    const QString cachePath = state() + QStringLiteral("/probes.json");
    const auto cachedPaths = [&] {
        QFile file(cachePath);
        QStringList paths;
        if (!file.open(QIODevice::ReadOnly))
            return paths;
        const QJsonArray entries = QJsonDocument::fromJson(file.readAll())[QStringLiteral("entries")].toArray();
        for (const QJsonValue &entry : entries)
            paths.append(entry[QStringLiteral("path")].toString());
        return paths;
    };
    {
        RecordingStore store(recordings(), workspace(), thumbs(), state());
        refreshAndWait(store);
        ASSERT_TRUE(waitFor([&] { return cachedPaths().size() == 3; }));
    }

    // The kept entry is marked so that its use shows: a probe would find 320.
    QFile file(cachePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray cache = file.readAll();
    file.close();
    ASSERT_EQ(cache.count("\"width\":320"), 3);
    cache.replace("\"width\":320", "\"width\":321");
    cache.replace("\"quarterTurns\":0", "\"quarterTurns\":1");
    writeFile(cachePath, cache);
    ASSERT_TRUE(QFile::remove(inFolder(changed + QStringLiteral(".mp4"))));
    ASSERT_TRUE(MediaFixtures::video(inFolder(changed + QStringLiteral(".mp4")), 640, 360, 2));
    ASSERT_TRUE(QFile::remove(inFolder(removed + QStringLiteral(".mp4"))));

    RecordingStore store(recordings(), workspace(), thumbs(), state());
    refreshAndWait(store);
    // At once, with the list itself: no probe of libav was needed.
    ASSERT_TRUE(find(store.recordings(), kept) && find(store.recordings(), kept)->probe);
    EXPECT_EQ(find(store.recordings(), kept)->probe->width, 321);
    EXPECT_EQ(find(store.recordings(), kept)->probe->quarterTurns, 1);
    EXPECT_FALSE(store.isProbing(kept));
    // The changed file is probed again, and the gone one leaves the cache.
    ASSERT_TRUE(waitFor([&] { return find(store.recordings(), changed)->probe.has_value(); }));
    EXPECT_EQ(find(store.recordings(), changed)->probe->width, 640);
    ASSERT_TRUE(waitFor([&] { return cachedPaths().size() == 2; }));
    EXPECT_EQ(cachedPaths(),
              (QStringList{inFolder(kept + QStringLiteral(".mp4")), inFolder(changed + QStringLiteral(".mp4"))}));
}

TEST_F(RecordingStoreTest, ADamagedProbeCacheIsRebuiltNotTrusted)
{
    const QString stem = QStringLiteral("2025-03-01_1015");
    ASSERT_TRUE(MediaFixtures::video(inFolder(stem + QStringLiteral(".mp4")), 320, 180, 1));
    const QString cachePath = state() + QStringLiteral("/probes.json");
    const QString url = inFolder(stem + QStringLiteral(".mp4"));
    const QFileInfo info(url);
    // One good entry beside one that doesn't read: none is used.
    const auto entry = [&](const char *turns) {
        return QStringLiteral(R"({"path": "%1", "size": %2, "modified": %3, "duration": 1, )"
                              R"("width": 999, "height": 999, "fps": 5%4})")
            .arg(url)
            .arg(info.size())
            .arg(info.lastModified().toMSecsSinceEpoch())
            .arg(QLatin1String(turns))
            .toUtf8();
    };
    const QByteArray good = entry(", \"quarterTurns\": 0");
    for (const QByteArray &damaged :
         {QByteArray("{\"version\": 3, \"entries\": [") + good + ", {\"path\": 3}]}",
          QByteArray("{\"version\": 3, \"entries\": [") + good,
          QByteArray("{\"version\": 3, \"entries\": [") + entry(", \"quarterTurns\": 5") + "]}",
          // Older programs' caches: without the turn, and of
          // files whose frames were never decoded.
          QByteArray("{\"version\": 1, \"entries\": [") + entry("") + "]}",
          QByteArray("{\"version\": 2, \"entries\": [") + good + "]}",
          QByteArray("{\"version\": 4, \"entries\": [") + good + "]}"}) {
        SCOPED_TRACE(damaged.constData());
        writeFile(cachePath, damaged);
        RecordingStore store(recordings(), workspace(), thumbs(), state());
        refreshAndWait(store);
        ASSERT_TRUE(waitFor([&] { return store.recordings().at(0).probe.has_value(); }));
        EXPECT_EQ(store.recordings().at(0).probe->width, 320);
        ASSERT_TRUE(waitFor([&] {
            QFile file(cachePath);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"width\":320");
        }));
    }
}

TEST_F(RecordingStoreTest, ThumbnailsAreMadeWhenAskedForAndOnlyTheLatestStayInMemory)
{
    // Recordings whose video is gone show their kept still: read at once.
    QDir().mkpath(state() + QStringLiteral("/stills"));
    QStringList stemsAsked;
    const int count = RecordingStore::thumbnailsKept + 12;
    for (int day = 0; day < count; ++day) {
        const QString stem = QDate(2025, 1, 1).addDays(day).toString(QStringLiteral("yyyy-MM-dd_0900"));
        writeFile(inFolder(stem + QStringLiteral(".json")), "{}");
        QImage still(32, 18, QImage::Format_RGB32);
        still.fill(QColor::fromHsv(day * 5 % 360, 200, 200));
        ASSERT_TRUE(still.save(state() + QStringLiteral("/stills/") + stem + QStringLiteral(".jpg")));
        stemsAsked.append(stem);
    }
    RecordingStore store(recordings(), workspace(), thumbs(), state());
    refreshAndWait(store);
    ASSERT_EQ(store.recordings().size(), count);
    EXPECT_TRUE(store.thumbnails().isEmpty()); // nothing shown, nothing made

    // Asked one after another, as rows scrolled past: each comes later.
    for (const QString &stem : std::as_const(stemsAsked)) {
        EXPECT_TRUE(store.thumbnail(stem).isNull()) << "made while asked: " << qPrintable(stem);
        ASSERT_TRUE(waitFor([&] { return store.thumbnails().contains(stem); })) << qPrintable(stem);
    }
    EXPECT_EQ(store.thumbnails().size(), RecordingStore::thumbnailsKept);
    // The first asked went; asking again brings it back and sends the next oldest.
    EXPECT_FALSE(store.thumbnails().contains(stemsAsked.first()));
    EXPECT_TRUE(store.thumbnails().contains(stemsAsked.last()));
    (void)store.thumbnail(stemsAsked.first());
    ASSERT_TRUE(waitFor([&] { return store.thumbnails().contains(stemsAsked.first()); }));
    EXPECT_EQ(store.thumbnails().size(), RecordingStore::thumbnailsKept);
    EXPECT_FALSE(store.thumbnails().contains(stemsAsked.at(count - RecordingStore::thumbnailsKept)));
}

TEST_F(RecordingStoreTest, FilesThatDontPlayAreToldAsSuchAndOthersProbedWhateverTheirName)
{
    using Unreadable = Recording::Unreadable;
    const QString good = m_home.path(QStringLiteral("good.mp4"));
    ASSERT_TRUE(MediaFixtures::video(good, 320, 180, 4));
    QDir().mkpath(recordings());
    // Written as most tools write an .mp4: its index at the end, lost when cut.
    ASSERT_TRUE(cutShort(good, inFolder(QStringLiteral("cut.mp4")), 0.4));
    // With its index in front, what was saved still plays.
    const QString fastStart = m_home.path(QStringLiteral("fast-start.mp4"));
    ASSERT_TRUE(MediaFixtures::ffmpeg({QStringLiteral("-i"), good, QStringLiteral("-c"), QStringLiteral("copy"),
                                       QStringLiteral("-movflags"), QStringLiteral("+faststart")},
                                      fastStart));
    ASSERT_TRUE(cutShort(fastStart, inFolder(QStringLiteral("cut-fast-start.mp4")), 0.4));
    writeFile(inFolder(QStringLiteral("empty.mp4")), {});
    QRandomGenerator noise(69);
    QByteArray random(1 << 20, Qt::Uninitialized);
    noise.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    writeFile(inFolder(QStringLiteral("random.mp4")), random);
    const QString fragmented = m_home.path(QStringLiteral("fragmented.mov"));
    ASSERT_TRUE(MediaFixtures::ffmpeg({QStringLiteral("-i"), good, QStringLiteral("-c"), QStringLiteral("copy"),
                                       QStringLiteral("-movflags"), QStringLiteral("frag_keyframe+empty_moov")},
                                      fragmented));
    ASSERT_TRUE(headerOnly(fragmented, inFolder(QStringLiteral("header-only.mov"))));
    ASSERT_TRUE(MediaFixtures::audio(inFolder(QStringLiteral("talk.m4a")), 1));
    // A name in Latin-1, as an older system or a zip archive leaves it.
    const QByteArray latin1 = QFile::encodeName(recordings()) + "/caf\xe9 \xff.mp4";
    ASSERT_TRUE(QFile::copy(good, inFolder(QStringLiteral("latin1"))));
    ASSERT_EQ(::rename(QFile::encodeName(inFolder(QStringLiteral("latin1"))).constData(), latin1.constData()), 0);
    // Qt can't name it to remove it with the temporary home.
    const auto removeLatin1 = qScopeGuard([&] { std::remove(latin1.constData()); });
    const QString latin1Stem = KVSupport::LocalPath::fromNative("caf\xe9 \xff");
    const QDateTime minuteAgo = QDateTime::currentDateTime().addSecs(-60);
    for (const char *name : {"cut.mp4", "cut-fast-start.mp4", "empty.mp4", "random.mp4", "header-only.mov", "talk.m4a"})
        touch(inFolder(QString::fromUtf8(name)), minuteAgo);

    RecordingStore store(recordings(), workspace(), thumbs(), state());
    refreshAndWait(store);
    ASSERT_EQ(store.recordings().size(), 7);
    const auto entry = [&](const QString &stem) { return *find(store.recordings(), stem); };
    const auto settled = [&] {
        for (const Recording &recording : store.recordings()) {
            if (store.isProbing(recording.stem))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(waitFor(settled));

    EXPECT_EQ(entry(QStringLiteral("cut")).unreadable, Unreadable::NoMedia);
    EXPECT_EQ(entry(QStringLiteral("empty")).unreadable, Unreadable::Empty);
    EXPECT_NE(entry(QStringLiteral("random")).unreadable, Unreadable::None);
    EXPECT_EQ(entry(QStringLiteral("header-only")).unreadable, Unreadable::NoFrames);
    for (const QString &stem : {QStringLiteral("cut"), QStringLiteral("empty"), QStringLiteral("header-only")}) {
        EXPECT_FALSE(entry(stem).probe) << qPrintable(stem);
        EXPECT_TRUE(entry(stem).unreadableReason()) << qPrintable(stem);
    }
    // Sound alone plays: no picture to probe, nothing wrong.
    EXPECT_EQ(entry(QStringLiteral("talk")).unreadable, Unreadable::None);
    EXPECT_FALSE(entry(QStringLiteral("talk")).probe);

    for (const QString &stem : {QStringLiteral("cut-fast-start"), latin1Stem}) {
        SCOPED_TRACE(stem.toStdString());
        EXPECT_EQ(entry(stem).unreadable, Unreadable::None);
        ASSERT_TRUE(entry(stem).probe);
        EXPECT_EQ(entry(stem).probe->width, 320);
        EXPECT_TRUE(waitFor([&] { return !store.thumbnail(stem).isNull(); }));
    }
    EXPECT_EQ(KVSupport::LocalPath::toNative(entry(latin1Stem).url), latin1);
    EXPECT_EQ(entry(latin1Stem).fileSize, QFileInfo(good).size());
    EXPECT_EQ(entry(latin1Stem).title(QDateTime::currentDateTime()), QStringLiteral("caf\uFFFD \uFFFD"));
    // Its still is kept where a later start, and a move to the Trash, find it.
    EXPECT_TRUE(QFileInfo::exists(thumbs() + u'/' + PictureKey::of(latin1Stem) + QStringLiteral(".jpg")));
}

// Two names that differ only in bytes that aren't UTF-8 read as the same
// text, and a UTF-8 name can spell out the bytes of one that isn't: each
// keeps a picture of its own, made now and, at the next start, read back
// from the cache.
TEST_F(RecordingStoreTest, NamesThatReadAlikeHavePicturesOfTheirOwn)
{
    struct Named
    {
        QByteArray name;
        QString colour;
    };
    const Named files[] = {{QByteArray("call \xe9") + "abc", QStringLiteral("red")},
                           {QByteArray("call \xff") + "abc", QStringLiteral("blue")},
                           {"call%20%E9abc", QStringLiteral("lime")}};
    QDir().mkpath(recordings());
    QList<QByteArray> made;
    // Qt can't name them to remove them with the temporary home.
    const auto removeThem = qScopeGuard([&] {
        for (const QByteArray &path : std::as_const(made))
            std::remove(path.constData());
    });
    for (const Named &file : files) {
        const QString video = m_home.path(file.colour + QStringLiteral(".mp4"));
        ASSERT_TRUE(MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                           QStringLiteral("color=c=%1:size=160x90:rate=5:duration=2").arg(file.colour),
                                           QStringLiteral("-c:v"), QStringLiteral("mpeg4")},
                                          video));
        made.append(QFile::encodeName(recordings()) + '/' + file.name + ".mp4");
        ASSERT_EQ(::rename(QFile::encodeName(video).constData(), made.constLast().constData()), 0);
    }
    for (const char *start : {"made", "from the cache at the next start"}) {
        SCOPED_TRACE(start);
        RecordingStore store(recordings(), workspace(), thumbs(), state());
        refreshAndWait(store);
        ASSERT_EQ(store.recordings().size(), 3);
        // One after the other, so that the second is asked for once the
        // first one's picture is on disk.
        for (const Named &file : files) {
            const QString stem = KVSupport::LocalPath::fromNative(file.name);
            ASSERT_TRUE(waitFor([&] { return !store.thumbnail(stem).isNull(); })) << file.colour.toStdString();
            const QImage picture = store.thumbnail(stem);
            const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            const QColor wanted(file.colour);
            EXPECT_LT(qAbs(middle.red() - wanted.red()) + qAbs(middle.green() - wanted.green()) +
                          qAbs(middle.blue() - wanted.blue()),
                      90)
                << file.colour.toStdString() << " shows " << middle.name().toStdString();
        }
    }
    // Each kept under a short name of its own.
    const QStringList kept = QDir(thumbs()).entryList(QDir::Files);
    EXPECT_EQ(kept.size(), 3) << kept.join(u' ').toStdString();
    for (const QString &name : std::as_const(kept))
        EXPECT_LE(name.size(), 75) << name.toStdString();
}

TEST_F(RecordingStoreTest, AFileStillChangingIsNotCalledUnreadableAndOneThatChangesIsLookedAtAgain)
{
    const CapturedLog log;
    const QString good = m_home.path(QStringLiteral("good.mp4"));
    ASSERT_TRUE(MediaFixtures::video(good, 320, 180, 2));
    const QString stem = QStringLiteral("2025-03-01_1015");
    const QString path = inFolder(stem + QStringLiteral(".mp4"));
    // As many bytes as the video that takes its place later, none of them a video.
    writeFile(path, QByteArray(int(QFileInfo(good).size()), 'x'));
    QDateTime now = QDateTime::currentDateTime();
    RecordingStore store(recordings(), workspace(), thumbs(), state(), nullptr, &RecordingStore::scan,
                         [&] { return now; });
    refreshAndWait(store);

    // Just written: a copy or a capture may still be at it.
    ASSERT_TRUE(waitFor([&] { return log.captured().join(u'\n').contains(QStringLiteral("doesn't read yet")); }));
    EXPECT_EQ(store.recordings().at(0).unreadable, Recording::Unreadable::None);
    EXPECT_TRUE(store.isProbing(stem));

    // Once it has stood still long enough, a rescan finds it as it is.
    now = now.addMSecs(RecordingStore::settleTime.count() + 1000);
    refreshAndWait(store);
    ASSERT_TRUE(waitFor([&] { return store.recordings().at(0).unreadable == Recording::Unreadable::NoMedia; }));
    EXPECT_FALSE(store.isProbing(stem));

    // Rewritten at the same size, now a video: looked at again.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(good, path));
    touch(path, now.addSecs(-30));
    refreshAndWait(store);
    ASSERT_TRUE(waitFor([&] { return store.recordings().at(0).probe.has_value(); }));
    EXPECT_EQ(store.recordings().at(0).unreadable, Recording::Unreadable::None);
}

TEST_F(RecordingStoreTest, ASidecarLargerThanASidecarHoldsIsLeftUnreadAndToldOnce)
{
    const CapturedLog log;
    const QByteArray fields = sidecar("2025-03-01T10:15:00Z", "2025-03-01T10:45:00Z");
    // Blanks make a sidecar of any size that still decodes.
    const auto padded = [&](qint64 size) { return fields + QByteArray(size - fields.size(), ' '); };
    writeFile(inFolder(QStringLiteral("2025-03-01_1015.mp4")));
    writeFile(inFolder(QStringLiteral("2025-03-01_1015.json")), padded(Recording::Sidecar::maxBytes + 1));
    writeFile(inFolder(QStringLiteral("2025-03-02_1015.mp4")));
    writeFile(inFolder(QStringLiteral("2025-03-02_1015.json")), padded(Recording::Sidecar::maxBytes));

    RecordingStore store(recordings(), workspace(), thumbs(), state());
    refreshAndWait(store);
    refreshAndWait(store);
    EXPECT_FALSE(find(store.recordings(), QStringLiteral("2025-03-01_1015"))->sidecar);
    EXPECT_TRUE(find(store.recordings(), QStringLiteral("2025-03-02_1015"))->sidecar);
    EXPECT_TRUE(QFileInfo::exists(inFolder(QStringLiteral("2025-03-01_1015.json"))));
    EXPECT_EQ(log.captured().filter(QStringLiteral("not reading the sidecar")).size(), 1);
}
