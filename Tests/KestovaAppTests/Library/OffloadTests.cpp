#include "Library/Offload.h"

#include "Library/MediaFixtures.h"
#include "Library/OffloadStore.h"
#include "Library/RecordingTrash.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kStem = QStringLiteral("2025-03-01_1015");

// A store over a temporary home; the Trash is that home's.
class OffloadTest : public ::testing::Test
{
protected:
    QString recordings() const
    {
        return m_recordings.isEmpty() ? home.videos() + QStringLiteral("/Kestova") : m_recordings;
    }
    QString workspace() const { return home.path(QStringLiteral("workspace")); }
    QString state() const { return home.path(QStringLiteral("state")); }
    QString media(const QString &extension) const { return recordings() + u'/' + kStem + u'.' + extension; }
    QString job(const QString &name) const { return workspace() + QStringLiteral("/jobs/") + kStem + u'/' + name; }
    QString still() const { return state() + QStringLiteral("/stills/") + kStem + QStringLiteral(".jpg"); }
    QString homeTrash() const { return home.dataHome() + QStringLiteral("/Trash"); }

    // A finished call: its video (made by ffmpeg unless `video` is false),
    // sidecar, and the job folder's audio, link to the video and cut material.
    void addCall(const QString &extension = QStringLiteral("mp4"))
    {
        QDir().mkpath(recordings());
        ASSERT_TRUE(MediaFixtures::video(media(extension), 320, 180, 2));
        writeFile(recordings() + u'/' + kStem + QStringLiteral(".json"),
                  R"({"startedAt": "2025-03-01T10:15:00Z", "endedAt": "2025-03-01T10:45:00Z"})");
        addJobItems(media(extension));
    }
    void addJobItems(const QString &video)
    {
        writeFile(job(QStringLiteral("call.wav")), QByteArray(2000, 'w'));
        QDir().mkpath(job(QString()));
        ASSERT_TRUE(QFile::link(video, job(QStringLiteral("src.mp4"))));
        writeFile(job(QStringLiteral("cut/part-1.mp4")), QByteArray(300, 'c'));
        writeFile(job(QStringLiteral("words_all.json")), "{}");
        writeFile(workspace() + QStringLiteral("/output/") + kStem + QStringLiteral("/A_hook.mp4"), "reel");
    }

    Offload::Services services()
    {
        return {.store = &store,
                .stateDir = state(),
                .busy = {},
                .clips = {},
                .now = [] { return QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), QTimeZone::utc()); },
                .moveToTrash = {},
                .saveRecords = {}};
    }

    Recording scanned()
    {
        bool applied = false;
        store.refresh([&] { applied = true; });
        EXPECT_TRUE(waitFor([&] { return applied; }));
        for (const Recording &recording : store.recordings()) {
            if (recording.stem == kStem)
                return recording;
        }
        ADD_FAILURE() << "not listed";
        return {};
    }

    // The error of the offload, once it ended; "<still running>" when it did not.
    QString offload(const Recording &recording, const Offload::Services &with)
    {
        bool ended = false;
        std::optional<RecordingStore::TrashError> error;
        Offload::offload(recording, with, [&](const std::optional<RecordingStore::TrashError> &result) {
            ended = true;
            error = result;
        });
        if (!waitFor([&] { return ended; }))
            return QStringLiteral("<still running>");
        return error ? error->message : QString();
    }
    QString offload(const Recording &recording) { return offload(recording, services()); }

    // The original paths that a Trash's .trashinfo files record.
    static QSet<QString> trashedPaths(const QString &trash)
    {
        QSet<QString> paths;
        QDirIterator it(trash + QStringLiteral("/info"), {QStringLiteral("*.trashinfo")}, QDir::Files);
        while (it.hasNext()) {
            for (const QByteArray &line : readFile(it.next()).split('\n')) {
                if (line.startsWith("Path="))
                    paths.insert(QUrl::fromPercentEncoding(line.mid(5)));
            }
        }
        return paths;
    }
    static bool inTrash(const QString &trash, const QString &name)
    {
        const QFileInfo item(trash + QStringLiteral("/files/") + name);
        return item.exists() || item.isSymLink();
    }

    TempHome home;
    QString m_recordings;
    RecordingStore store{recordings(), workspace(), state() + QStringLiteral("/thumbs"), state()};
};

TEST_F(OffloadTest, TheVideoAndJobItemsGoToTheTrashAndTheCallStaysListedWithItsRecord)
{
    addCall();
    const qint64 videoSize = QFileInfo(media(QStringLiteral("mp4"))).size();
    const Recording recording = scanned();
    ASSERT_FALSE(recording.videoMissing);

    EXPECT_EQ(offload(recording), QString());

    const QStringList moved{media(QStringLiteral("mp4")), job(QStringLiteral("call.wav")),
                            job(QStringLiteral("src.mp4")), job(QStringLiteral("cut"))};
    EXPECT_EQ(trashedPaths(homeTrash()), QSet<QString>(moved.cbegin(), moved.cend()));
    for (const QString &item : moved) {
        EXPECT_TRUE(inTrash(homeTrash(), QFileInfo(item).fileName())) << item.toStdString();
        EXPECT_FALSE(QFileInfo::exists(item) || QFileInfo(item).isSymLink()) << item.toStdString();
    }
    // What the call keeps.
    EXPECT_TRUE(QFileInfo::exists(job(QStringLiteral("words_all.json"))));
    EXPECT_TRUE(QFileInfo::exists(workspace() + QStringLiteral("/output/") + kStem + QStringLiteral("/A_hook.mp4")));
    EXPECT_TRUE(QFileInfo::exists(recordings() + u'/' + kStem + QStringLiteral(".json")));
    const QImage kept(still());
    EXPECT_FALSE(kept.isNull());
    EXPECT_LE(kept.width(), 640);

    const QString recordsPath = OffloadStore::filePath(state());
    struct stat mode
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(recordsPath).constData(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0600u);
    const QByteArray bytes = readFile(recordsPath);
    QList<qsizetype> positions;
    for (const char *key : {"duration", "offloadedAt", "sizeBefore", "startedAt", "videoName"})
        positions.append(bytes.indexOf(QByteArray("\"") + key + "\""));
    EXPECT_TRUE(std::is_sorted(positions.cbegin(), positions.cend()) && !positions.contains(-1)) << bytes.toStdString();
    const OffloadRecord::Map records = OffloadStore::load(state());
    ASSERT_TRUE(records.contains(kStem));
    const OffloadRecord &record = records.value(kStem);
    EXPECT_EQ(record.offloadedAt, QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), QTimeZone::utc()));
    EXPECT_EQ(record.sizeBefore, videoSize);
    EXPECT_EQ(record.videoName, kStem + QStringLiteral(".mp4"));
    EXPECT_EQ(record.startedAt, QDateTime(QDate(2025, 3, 1), QTime(10, 15), QTimeZone::utc()));
    ASSERT_TRUE(record.duration.has_value());

    // Relisted without video, with its record; a second offload is refused.
    const Recording after = scanned();
    EXPECT_TRUE(after.videoMissing);
    EXPECT_EQ(after.offload, record);
    EXPECT_EQ(after.fileSize, videoSize);
    EXPECT_EQ(offload(after), QStringLiteral("Already offloaded."));
}

TEST_F(OffloadTest, AnImportedAudioFileKeepsItsMediaAndGetsNoRecord)
{
    QDir().mkpath(recordings());
    ASSERT_TRUE(MediaFixtures::audio(media(QStringLiteral("m4a")), 2));
    writeFile(recordings() + u'/' + kStem + QStringLiteral(".json"),
              R"({"imported": true, "audioOnly": true, "startedAt": "2025-03-01T10:15:00Z",
                  "endedAt": "2025-03-01T10:15:02Z"})");
    writeFile(job(QStringLiteral("call.wav")), QByteArray(2000, 'w'));
    writeFile(job(QStringLiteral("cut/part-1.wav")), QByteArray(300, 'c'));
    const Recording recording = scanned();

    EXPECT_EQ(offload(recording), QString());
    EXPECT_EQ(trashedPaths(homeTrash()), QSet<QString>({job(QStringLiteral("call.wav")), job(QStringLiteral("cut"))}));
    EXPECT_TRUE(QFileInfo::exists(media(QStringLiteral("m4a"))));
    EXPECT_FALSE(QFileInfo::exists(OffloadStore::filePath(state())));
    EXPECT_FALSE(scanned().videoMissing);
}

TEST_F(OffloadTest, ADamagedRecordFileRefusesBeforeAnythingMoves)
{
    addCall();
    const QByteArray damaged = QByteArrayLiteral("{\"2025-01-01_0900\": {\"sizeBefore\": 1.5}");
    writeFile(OffloadStore::filePath(state()), damaged);
    const Recording recording = scanned();

    EXPECT_TRUE(offload(recording).startsWith(QStringLiteral("The list of offloaded calls (")));
    EXPECT_EQ(readFile(OffloadStore::filePath(state())), damaged);
    EXPECT_TRUE(QFileInfo::exists(media(QStringLiteral("mp4"))));
    EXPECT_TRUE(QFileInfo::exists(job(QStringLiteral("call.wav"))));
    EXPECT_TRUE(trashedPaths(homeTrash()).isEmpty());
}

TEST_F(OffloadTest, WhatStaysOnDiskIsReportedFromTheHomeFolder)
{
    addCall(QStringLiteral("mov"));
    ASSERT_TRUE(QFile::copy(media(QStringLiteral("mov")), media(QStringLiteral("mp4"))));
    const Recording recording = scanned();
    Offload::Services failing = services();
    QStringList tried;
    failing.moveToTrash = [&](const QString &path) -> std::optional<QString> {
        tried.append(path);
        if (path.endsWith(QStringLiteral(".mp4")) && path.startsWith(recordings()))
            return QStringLiteral("Invalid cross-device link");
        return RecordingTrash::moveItem(path);
    };

    EXPECT_EQ(offload(recording, failing), QStringLiteral("4 of 5 files moved to the Trash. Still on disk: "
                                                          "~/Videos/Kestova/2025-03-01_1015.mp4"));
    EXPECT_EQ(tried.size(), 5);
    EXPECT_TRUE(QFileInfo::exists(media(QStringLiteral("mp4"))));
    // The .mov did move: the record notes it, and the listing keeps the
    // call with the video that is left.
    EXPECT_TRUE(OffloadStore::load(state()).contains(kStem));
    const Recording after = scanned();
    EXPECT_FALSE(after.videoMissing);
    EXPECT_EQ(after.url, media(QStringLiteral("mp4")));
}

TEST_F(OffloadTest, ARecordThatCannotBeSavedFailsTheOffload)
{
    addCall();
    const Recording recording = scanned();
    Offload::Services full = services();
    full.saveRecords = [](const OffloadRecord::Map &) -> std::optional<QString> {
        return QStringLiteral("No space left on device");
    };
    EXPECT_EQ(offload(recording, full),
              QStringLiteral("The files are in the Trash, but the offload couldn't be noted: No space left on device"));
    EXPECT_FALSE(QFileInfo::exists(media(QStringLiteral("mp4"))));
}

TEST_F(OffloadTest, AStillKeptBeforeIsUsedAsItIs)
{
    addCall();
    writeFile(still(), "kept");
    writeFile(state() + QStringLiteral("/thumbs/") + kStem + QStringLiteral(".jpg"), "thumb");
    EXPECT_EQ(offload(scanned()), QString());
    EXPECT_EQ(readFile(still()), QByteArrayLiteral("kept"));
}

TEST(OffloadBlockReason, FirstRuleThatApplies)
{
    using Kind = Recording::Status::Kind;
    const auto call = [](Kind kind, bool missing = false, bool record = false) {
        return Recording{.stem = QStringLiteral("s"),
                         .url = QStringLiteral("/v/s.mp4"),
                         .status = {kind},
                         .offload = record ? std::optional(OffloadRecord{}) : std::nullopt,
                         .videoMissing = missing};
    };
    const Offload::Busy idle;
    const Offload::Busy transcribing{.transcribing = [](const QString &stem) { return stem == u"s"; },
                                     .blockReason = {}};
    const Offload::Busy rendering{.transcribing = [](const QString &) { return false; },
                                  .rendering = [](const QString &stem) { return stem == u"s"; },
                                  .blockReason = {}};
    const Offload::Busy searching{.transcribing = [](const QString &) { return false; },
                                  .blockReason = [](const QString &url) -> std::optional<QString> {
                                      if (url == u"/v/s.mp4")
                                          return QStringLiteral("Already discovering content in this recording.");
                                      return std::nullopt;
                                  }};
    const struct
    {
        const char *name;
        Recording recording;
        const Offload::Busy &busy;
        std::optional<QString> reason;
    } cases[] = {
        {"being recorded", call(Kind::Recording, true, true), transcribing,
         QStringLiteral("This call is still being recorded.")},
        {"offloaded", call(Kind::Transcribed, true, true), transcribing, QStringLiteral("Already offloaded.")},
        {"video gone", call(Kind::Transcribed, true), idle, QStringLiteral("There's no video file to offload.")},
        {"being transcribed", call(Kind::New), transcribing, QStringLiteral("This call is being transcribed.")},
        {"reels being rendered", call(Kind::Transcribed), rendering,
         QStringLiteral("This call's reels are being rendered.")},
        {"a run of the Model", call(Kind::Transcribed), searching,
         QStringLiteral("Already discovering content in this recording.")},
        {"free", call(Kind::Transcribed), idle, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Offload::blockReason(c.recording, c.busy), c.reason);
    }
}

// A second file system stands for an external drive: its video goes to
// that volume's own Trash, the job items (in the home) to the home Trash.
class OffloadOnAnotherVolume : public OffloadTest
{
protected:
    void SetUp() override
    {
        struct stat shm
        {
        };
        struct stat homeInfo
        {
        };
        if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(home.home()).constData(), &homeInfo) != 0 ||
            shm.st_dev == homeInfo.st_dev || ::access("/dev/shm", W_OK) != 0)
            GTEST_SKIP() << "/dev/shm is not a second writable file system here";
        // The volume's Trash is at the top of its file system, which is
        // /dev/shm itself on an ordinary system but may lie above it (a
        // root whose /dev/shm is a folder of /dev).
        QString top = QStringLiteral("/dev/shm");
        struct stat above
        {
        };
        while (top != QStringLiteral("/") &&
               ::stat(QFile::encodeName(QFileInfo(top).path()).constData(), &above) == 0 && above.st_dev == shm.st_dev)
            top = QFileInfo(top).path();
        if (::access(QFile::encodeName(top).constData(), W_OK) != 0)
            GTEST_SKIP() << "the top of /dev/shm's file system can't be written here";
        volumeTrash = top + QStringLiteral("/.Trash-%1").arg(::getuid());
        trashExisted = QFileInfo::exists(volumeTrash);
        drive = QStringLiteral("/dev/shm/kestova-offload-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    void TearDown() override
    {
        if (drive.isEmpty())
            return;
        QDir(drive).removeRecursively();
        QFile::remove(volumeTrash + QStringLiteral("/files/") + kStem + QStringLiteral(".mp4"));
        QFile::remove(volumeTrash + QStringLiteral("/info/") + kStem + QStringLiteral(".mp4.trashinfo"));
        if (!trashExisted)
            QDir(volumeTrash).removeRecursively();
    }

    QString drive;
    QString volumeTrash;
    bool trashExisted = false;
};

TEST_F(OffloadOnAnotherVolume, TheVideoGoesToThatVolumesTrash)
{
    RecordingStore external(drive + QStringLiteral("/Kestova"), workspace(), state() + QStringLiteral("/thumbs"),
                            state());
    m_recordings = drive + QStringLiteral("/Kestova");
    addCall();
    bool applied = false;
    external.refresh([&] { applied = true; });
    ASSERT_TRUE(waitFor([&] { return applied; }));
    ASSERT_EQ(external.recordings().size(), 1);
    Offload::Services onDrive = services();
    onDrive.store = &external;

    EXPECT_EQ(offload(external.recordings().constFirst(), onDrive), QString());
    EXPECT_TRUE(trashedPaths(volumeTrash).contains(media(QStringLiteral("mp4"))));
    EXPECT_TRUE(inTrash(volumeTrash, kStem + QStringLiteral(".mp4")));
    EXPECT_EQ(trashedPaths(homeTrash()), QSet<QString>({job(QStringLiteral("call.wav")), job(QStringLiteral("src.mp4")),
                                                        job(QStringLiteral("cut"))}));
    EXPECT_TRUE(OffloadStore::load(state()).contains(kStem));
}

} // namespace
