#include "Library/RecordingImporter.h"

#include "Library/MediaFixtures.h"
#include "LocalPath.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Result = std::variant<QString, RecordingImporter::Failure>;

class RecordingImporterTest : public ::testing::Test
{
protected:
    QString source(const QString &name) const { return dir.filePath(QStringLiteral("sources/") + name); }
    QString folder() const { return dir.filePath(QStringLiteral("Videos/Kestova")); }
    // Everything in the recordings folder, hidden files included.
    QStringList listing() const
    {
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }
    static QString stemOf(const Result &result)
    {
        if (const auto *failure = std::get_if<RecordingImporter::Failure>(&result)) {
            ADD_FAILURE() << "failed: " << failure->message.toStdString();
            return {};
        }
        return std::get<QString>(result);
    }
    static QString failureOf(const Result &result)
    {
        const auto *failure = std::get_if<RecordingImporter::Failure>(&result);
        return failure ? failure->message : QStringLiteral("<imported>");
    }

    QTemporaryDir dir;
    // 09:15 in the machine's own zone: the stems name local time.
    const QDateTime now{QDate(2025, 3, 1), QTime(9, 15, 42), QTimeZone::systemTimeZone()};
};

TEST_F(RecordingImporterTest, FilesOfOneMinuteGetTheirOwnStemsBesideExactSidecars)
{
    QDir().mkpath(source(QString()));
    ASSERT_TRUE(MediaFixtures::video(source(QStringLiteral("a.mp4")), 320, 180, 3));
    ASSERT_TRUE(
        MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("testsrc2=size=320x180:rate=5:duration=2"), QStringLiteral("-c:v"),
                               QStringLiteral("mpeg4"), QStringLiteral("-f"), QStringLiteral("mov")},
                              source(QStringLiteral("TALK.MOV"))));
    ASSERT_TRUE(MediaFixtures::audio(source(QStringLiteral("Team_Sync-notes.m4a")), 2));
    ASSERT_TRUE(MediaFixtures::ffmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=2")},
        source(QStringLiteral("memo.wav"))));
    const QByteArray wavBytes = readFile(source(QStringLiteral("memo.wav")));

    const QStringList names{QStringLiteral("a.mp4"), QStringLiteral("TALK.MOV"), QStringLiteral("Team_Sync-notes.m4a"),
                            QStringLiteral("memo.wav")};
    QStringList stems;
    for (const QString &name : names)
        stems.append(stemOf(RecordingImporter::importFile(source(name), folder(), now)));
    EXPECT_EQ(stems, QStringList({QStringLiteral("2025-03-01_0915"), QStringLiteral("2025-03-01_0915-2"),
                                  QStringLiteral("2025-03-01_0915-3"), QStringLiteral("2025-03-01_0915-4")}));
    // The media under the lower-cased extension, and nothing hidden left.
    EXPECT_EQ(listing(), QStringList({QStringLiteral("2025-03-01_0915-2.json"), QStringLiteral("2025-03-01_0915-2.mov"),
                                      QStringLiteral("2025-03-01_0915-3.json"), QStringLiteral("2025-03-01_0915-3.m4a"),
                                      QStringLiteral("2025-03-01_0915-4.json"), QStringLiteral("2025-03-01_0915-4.wav"),
                                      QStringLiteral("2025-03-01_0915.json"), QStringLiteral("2025-03-01_0915.mp4")}));
    // Copied, not moved.
    for (const QString &name : names)
        EXPECT_TRUE(QFileInfo::exists(source(name))) << name.toStdString();
    EXPECT_EQ(readFile(folder() + QStringLiteral("/2025-03-01_0915-4.wav")), wavBytes);

    const QString start = now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
    const QString end = now.addSecs(2).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
    EXPECT_EQ(QString::fromUtf8(readFile(folder() + QStringLiteral("/2025-03-01_0915-4.json"))),
              QStringLiteral("{\n"
                             "  \"audioOnly\" : true,\n"
                             "  \"callName\" : \"Imported \u00B7 memo\",\n"
                             "  \"endedAt\" : \"%2\",\n"
                             "  \"imported\" : true,\n"
                             "  \"notes\" : [\n"
                             "    \"Audio only: no reels, text and image posts only.\"\n"
                             "  ],\n"
                             "  \"originalName\" : \"memo.wav\",\n"
                             "  \"rightsConfirmed\" : true,\n"
                             "  \"startedAt\" : \"%1\",\n"
                             "  \"title\" : \"memo\"\n"
                             "}")
                  .arg(start, end));
    const QJsonObject video =
        QJsonDocument::fromJson(readFile(folder() + QStringLiteral("/2025-03-01_0915.json"))).object();
    EXPECT_EQ(video.value(u"endedAt").toString(), now.addSecs(3).toUTC().toString(Qt::ISODate));
    EXPECT_FALSE(video.contains(u"notes"));
    const QJsonObject audio =
        QJsonDocument::fromJson(readFile(folder() + QStringLiteral("/2025-03-01_0915-3.json"))).object();
    EXPECT_EQ(audio.value(u"title").toString(), QStringLiteral("Team Sync notes"));
}

TEST_F(RecordingImporterTest, ARecorderSidecarMadeMeanwhileKeepsItsBytes)
{
    // A bare MPEG-4 video stream: a picture, but no length libav can read.
    ASSERT_TRUE(MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("testsrc2=size=160x90:rate=5:duration=2"), QStringLiteral("-c:v"),
                                       QStringLiteral("mpeg4"), QStringLiteral("-f"), QStringLiteral("m4v")},
                                      source(QStringLiteral("a.mp4"))));
    const QByteArray recorder = QByteArrayLiteral(R"({"roomCode":"abc-defg-hij","endedAt":null})");
    RecordingImporter::Hooks hooks;
    hooks.listed = [&] { writeFile(folder() + QStringLiteral("/2025-03-01_0915.json"), recorder); };

    EXPECT_EQ(stemOf(RecordingImporter::importFile(source(QStringLiteral("a.mp4")), folder(), now, hooks)),
              QStringLiteral("2025-03-01_0915-2"));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/2025-03-01_0915.json")), recorder);
    EXPECT_EQ(listing(), QStringList({QStringLiteral("2025-03-01_0915-2.json"), QStringLiteral("2025-03-01_0915-2.mp4"),
                                      QStringLiteral("2025-03-01_0915.json")}));
    // Without a length the recording lasts one second.
    const QJsonObject sidecar =
        QJsonDocument::fromJson(readFile(folder() + QStringLiteral("/2025-03-01_0915-2.json"))).object();
    EXPECT_EQ(sidecar.value(u"endedAt").toString(), now.addSecs(1).toUTC().toString(Qt::ISODate));
}

TEST_F(RecordingImporterTest, AFailedCopyLeavesNothingBehind)
{
    ASSERT_TRUE(MediaFixtures::video(source(QStringLiteral("a.mp4")), 160, 90, 1));
    RecordingImporter::Hooks hooks;
    hooks.copy = [](int, int target) -> std::optional<QString> {
        (void)::write(target, "half", 4);
        return QStringLiteral("No space left on device");
    };
    const Result result = RecordingImporter::importFile(source(QStringLiteral("a.mp4")), folder(), now, hooks);
    EXPECT_EQ(failureOf(result), QStringLiteral("Couldn't copy the file: No space left on device"));
    EXPECT_TRUE(listing().isEmpty()) << listing().join(u' ').toStdString();
}

TEST_F(RecordingImporterTest, RefusedSources)
{
    writeFile(source(QStringLiteral("talk.mkv")));
    writeFile(source(QStringLiteral("notes")));
    QDir().mkpath(source(QStringLiteral("folder.mp4")));
    // A pipe named like a video has no writer: opening it must not wait for one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(source(QStringLiteral("x.mp4"))).constData(), 0600), 0);
    writeFile(source(QStringLiteral("empty.mp4")), QByteArray());
    writeFile(source(QStringLiteral("notes.mov")), "Agenda\n1. Budget\n2. Hiring\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), source(QStringLiteral("passwd.mp3"))));
    // The first half of a video whose index is written last, as a recorder
    // leaves it while it still writes.
    ASSERT_TRUE(MediaFixtures::video(dir.filePath(QStringLiteral("whole.mp4")), 320, 180, 2));
    const QByteArray whole = readFile(dir.filePath(QStringLiteral("whole.mp4")));
    writeFile(source(QStringLiteral("half.mp4")), whole.left(whole.size() / 2));
    const struct
    {
        const char *name;
        const char *message;
    } cases[] = {
        {"talk.mkv", "Use an mp4, mov, m4a, mp3 or wav file."},
        {"notes", "Use an mp4, mov, m4a, mp3 or wav file."},
        {"x.mp4", "Couldn't copy the file: “x.mp4” is not a regular file."},
        {"folder.mp4", "Couldn't copy the file: “folder.mp4” is not a regular file."},
        {"missing.wav", "Couldn't copy the file: No such file or directory"},
        {"empty.mp4", "“empty.mp4” is empty."},
        {"notes.mov", "“notes.mov” holds no audio or video that can be read."},
        {"passwd.mp3", "“passwd.mp3” holds no audio or video that can be read."},
        {"half.mp4", "“half.mp4” holds no audio or video that can be read."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(RecordingImporter::importFile(source(QString::fromUtf8(c.name)), folder(), now)),
                  QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(listing().isEmpty()) << listing().join(u' ').toStdString();

    // A link to a media file is that file.
    ASSERT_TRUE(MediaFixtures::audio(source(QStringLiteral("real.m4a")), 1));
    ASSERT_TRUE(QFile::link(source(QStringLiteral("real.m4a")), source(QStringLiteral("linked.mp3"))));
    EXPECT_EQ(stemOf(RecordingImporter::importFile(source(QStringLiteral("linked.mp3")), folder(), now)),
              QStringLiteral("2025-03-01_0915"));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/2025-03-01_0915.mp3")),
              readFile(source(QStringLiteral("real.m4a"))));

    // A folder that cannot be made: its parent is a file.
    writeFile(dir.filePath(QStringLiteral("plain")));
    EXPECT_EQ(failureOf(RecordingImporter::importFile(source(QStringLiteral("linked.mp3")),
                                                      dir.filePath(QStringLiteral("plain/Kestova")), now)),
              QStringLiteral("Not a directory"));
}

// A file another program still writes changes while it is copied: its
// length or, rewritten in place, its time. Nothing of it is kept.
TEST_F(RecordingImporterTest, AFileThatChangesWhileItIsCopiedIsRefused)
{
    const QString memo = source(QStringLiteral("memo.m4a"));
    ASSERT_TRUE(MediaFixtures::audio(memo, 1));
    const QByteArray encoded = QFile::encodeName(memo);
    const struct
    {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"grows",
         [&] {
             const int file = ::open(encoded.constData(), O_WRONLY | O_APPEND);
             ASSERT_EQ(::write(file, "more", 4), 4);
             ::close(file);
         }},
        {"rewritten in place",
         [&] {
             struct stat info
             {
             };
             ASSERT_EQ(::stat(encoded.constData(), &info), 0);
             const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                        {.tv_sec = info.st_mtim.tv_sec + 1, .tv_nsec = 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, encoded.constData(), times, 0), 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingImporter::Hooks hooks;
        hooks.copy = [&](int from, int to) -> std::optional<QString> {
            c.change();
            char block[65536];
            for (ssize_t n; (n = ::read(from, block, sizeof block)) > 0;)
                EXPECT_EQ(::write(to, block, size_t(n)), n);
            return std::nullopt;
        };
        EXPECT_EQ(failureOf(RecordingImporter::importFile(memo, folder(), now, hooks)),
                  QStringLiteral("The file is still being written; add it once it is complete."));
        EXPECT_TRUE(listing().isEmpty()) << listing().join(u' ').toStdString();
    }
    // Once it is left alone it imports.
    EXPECT_EQ(stemOf(RecordingImporter::importFile(memo, folder(), now)), QStringLiteral("2025-03-01_0915"));
}

// A file that a process still has open for writing (a copy or a download
// under way) is one still being written, whether what is there so far reads
// or not (before, a cut one was refused as holding no audio or video). Once
// it is closed, a whole one imports and a cut one is refused for what it
// holds.
TEST_F(RecordingImporterTest, AFileStillOpenForWritingIsRefusedAsOneStillBeingWritten)
{
    QDir().mkpath(source(QString()));
    const QString whole = source(QStringLiteral("whole.mp4"));
    ASSERT_TRUE(MediaFixtures::video(whole, 160, 90, 2));
    const QByteArray bytes = readFile(whole);
    const QString cut = source(QStringLiteral("cut.mp4"));
    writeFile(cut, bytes.left(bytes.size() * 6 / 10)); // its index comes last: not there yet
    for (const QString &path : {whole, cut}) {
        SCOPED_TRACE(path.toStdString());
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        EXPECT_EQ(failureOf(RecordingImporter::importFile(path, folder(), now)),
                  QStringLiteral("The file is still being written; add it once it is complete."));
        ::close(writer);
    }
    EXPECT_TRUE(listing().isEmpty()) << listing().join(u' ').toStdString();

    EXPECT_EQ(failureOf(RecordingImporter::importFile(cut, folder(), now)),
              QStringLiteral("“cut.mp4” holds no audio or video that can be read."));
    EXPECT_EQ(stemOf(RecordingImporter::importFile(whole, folder(), now)), QStringLiteral("2025-03-01_0915"));
}

// A name that is not UTF-8, as a file manager's drop or the desktop's file
// dialog hands it over, with a line break and a direction override in it.
TEST_F(RecordingImporterTest, ANameThatIsNotUtf8Imports)
{
    QDir().mkpath(source(QString()));
    const QByteArray raw = QFile::encodeName(source(QString())) + "caf\xe9\nr\xc3\xa9sum\xc3\xa9\xe2\x80\xae.mov";
    ASSERT_TRUE(MediaFixtures::video(dir.filePath(QStringLiteral("v.mov")), 160, 90, 1));
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath(QStringLiteral("v.mov"))).constData(), raw.constData()), 0);
    const QString path = KVSupport::LocalPath::fromUrl(QUrl::fromEncoded("file://" + raw.toPercentEncoding("/")));

    EXPECT_EQ(stemOf(RecordingImporter::importFile(path, folder(), now)), QStringLiteral("2025-03-01_0915"));
    EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/2025-03-01_0915.mov")));
    const QJsonObject sidecar =
        QJsonDocument::fromJson(readFile(folder() + QStringLiteral("/2025-03-01_0915.json"))).object();
    EXPECT_EQ(sidecar.value(u"title").toString(), QStringLiteral("caf\uFFFD r\u00E9sum\u00E9"));
    EXPECT_EQ(sidecar.value(u"callName").toString(), QStringLiteral("Imported \u00B7 caf\uFFFD r\u00E9sum\u00E9"));
    EXPECT_EQ(sidecar.value(u"originalName").toString(), QStringLiteral("caf\uFFFD\nr\u00E9sum\u00E9\u202E.mov"));
}

// At start only an import's hidden copy that nothing wrote for an hour
// goes; a fresh one may be an import under way.
TEST_F(RecordingImporterTest, OldImportLeftoversAreRemoved)
{
    const QDateTime start = QDateTime::currentDateTime();
    const QString uuid = QStringLiteral("0b7c1a52-8f3e-4d7a-9c1e-2f6b5d4e3a21");
    const auto aged = [&](const QString &name, qint64 seconds) {
        const QString path = folder() + u'/' + name;
        if (!QFileInfo::exists(path))
            writeFile(path, "partial");
        const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                   {.tv_sec = start.addSecs(-seconds).toSecsSinceEpoch(), .tv_nsec = 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    aged(QStringLiteral(".2025-03-01_0915.mp4.import-") + uuid, 2 * 3600);
    aged(QStringLiteral(".2025-03-01_0915.json.import-") + uuid, 3601);
    aged(QStringLiteral(".2025-03-01_0916.mp4.import-") + uuid, 600); // under way
    aged(QStringLiteral(".notes.import-not-a-uuid"), 2 * 3600);
    aged(QStringLiteral("2025-03-01_0915.mp4"), 2 * 3600);
    QDir().mkpath(folder() + QStringLiteral("/.a.mp4.import-") + uuid);
    aged(QStringLiteral(".a.mp4.import-") + uuid, 2 * 3600); // a folder: not ours

    EXPECT_EQ(RecordingImporter::removeLeftovers(folder(), start),
              QStringList({QStringLiteral(".2025-03-01_0915.json.import-") + uuid,
                           QStringLiteral(".2025-03-01_0915.mp4.import-") + uuid}));
    EXPECT_EQ(
        listing(),
        QStringList({QStringLiteral(".2025-03-01_0916.mp4.import-") + uuid, QStringLiteral(".a.mp4.import-") + uuid,
                     QStringLiteral(".notes.import-not-a-uuid"), QStringLiteral("2025-03-01_0915.mp4")}));
}

} // namespace
