#include "Library/RecordingImporter.h"

#include "Library/MediaFixtures.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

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
    writeFile(source(QStringLiteral("a.mp4")), QByteArrayLiteral("not really a video"));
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
    writeFile(source(QStringLiteral("a.mp4")), QByteArray(4096, 'v'));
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
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(RecordingImporter::importFile(source(QString::fromUtf8(c.name)), folder(), now)),
                  QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(listing().isEmpty()) << listing().join(u' ').toStdString();

    // A link to a regular file is that file.
    writeFile(source(QStringLiteral("real.bin")), QByteArrayLiteral("audio"));
    ASSERT_TRUE(QFile::link(source(QStringLiteral("real.bin")), source(QStringLiteral("linked.mp3"))));
    EXPECT_EQ(stemOf(RecordingImporter::importFile(source(QStringLiteral("linked.mp3")), folder(), now)),
              QStringLiteral("2025-03-01_0915"));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/2025-03-01_0915.mp3")), QByteArrayLiteral("audio"));

    // A folder that cannot be made: its parent is a file.
    writeFile(dir.filePath(QStringLiteral("plain")));
    EXPECT_EQ(failureOf(RecordingImporter::importFile(source(QStringLiteral("linked.mp3")),
                                                      dir.filePath(QStringLiteral("plain/Kestova")), now)),
              QStringLiteral("Not a directory"));
}

} // namespace
