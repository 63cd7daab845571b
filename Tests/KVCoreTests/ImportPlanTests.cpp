#include "ImportPlan.h"

#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(ImportPlan, AcceptedFilesAndTitles)
{
    struct Case
    {
        const char *name;
        bool allowed;
        bool audio;
        const char *title;
    };
    const Case cases[] = {
        {"Team_Sync-2024.MP4", true, false, "Team Sync 2024"},
        {"talk.mov", true, false, "talk"},
        {"__.mp3", true, true, "Imported recording"},
        {"Voice Memo.M4A", true, true, "Voice Memo"},
        {"  a -_ b  .wav", true, true, "a b"},
        {"notes", false, false, "notes"},
        {"talk.mkv", false, false, "talk"},
        {"archive.mp4.zip", false, false, "archive.mp4"},
        // Line breaks part words; direction marks would turn the title round.
        {"Q3\nreview\r\nnotes.mp4", true, false, "Q3 review notes"},
        {"line\xe2\x80\xa8para\xe2\x80\xa9"
         "end.mov",
         true, false, "line para end"},
        {"invoice\xe2\x80\xae"
         "fdp.exe.mp4",
         true, false, "invoicefdp.exe"},
        {"\xe2\x81\xa7\xe2\x80\xaa\xe2\x80\xad\xe2\x80\xac\xe2\x81\xa9\n.mp3", true, true, "Imported recording"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(ImportPlan::isAllowed(QStringLiteral("/some/folder/") + name), c.allowed);
        EXPECT_EQ(ImportPlan::isAudio(name), c.audio);
        EXPECT_EQ(ImportPlan::title(name), QString::fromUtf8(c.title));
    }
}

TEST(ImportPlan, TitleIsCutToWholeCharacters)
{
    EXPECT_EQ(ImportPlan::title(QString(200, u'x') + QStringLiteral(".mp4")), QString(120, u'x'));
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // one character, four UTF-16 units
    QString flags;
    for (int i = 0; i < 130; ++i)
        flags += flag;
    EXPECT_EQ(ImportPlan::title(flags + QStringLiteral(".mp3")), flags.left(120 * 4));
}

TEST(ImportPlan, StemTakesTheFirstFreeSuffix)
{
    const QTimeZone zone(3600);
    const QDateTime moment(QDate(2025, 3, 1), QTime(9, 15, 42), zone);
    EXPECT_EQ(ImportPlan::stem(moment, {}, zone), QStringLiteral("2025-03-01_0915"));
    EXPECT_EQ(ImportPlan::stem(moment.toUTC(), {}, zone), QStringLiteral("2025-03-01_0915"));
    EXPECT_EQ(ImportPlan::stem(moment, {QStringLiteral("2025-03-01_0915"), QStringLiteral("2025-03-01_0915-2")}, zone),
              QStringLiteral("2025-03-01_0915-3"));
    EXPECT_EQ(ImportPlan::stem(moment, {QStringLiteral("2025-03-01_0915-2")}, zone), QStringLiteral("2025-03-01_0915"));
}

TEST(ImportPlan, SidecarSpansAtLeastOneSecond)
{
    const QDateTime moment(QDate(2025, 3, 1), QTime(9, 15, 42, 300), QTimeZone(3600));
    const std::pair<std::optional<double>, const char *> cases[] = {
        {std::nullopt, "2025-03-01T08:15:43Z"}, {0.4, "2025-03-01T08:15:43Z"},  {-3.0, "2025-03-01T08:15:43Z"},
        {std::nan(""), "2025-03-01T08:15:43Z"}, {95.6, "2025-03-01T08:17:17Z"},
    };
    for (const auto &[duration, endedAt] : cases) {
        const QJsonObject sidecar =
            ImportPlan::sidecar(QStringLiteral("Talk"), moment, duration, false, QStringLiteral("talk.mp4"));
        EXPECT_EQ(sidecar.value(u"startedAt").toString(), QStringLiteral("2025-03-01T08:15:42Z"));
        EXPECT_EQ(sidecar.value(u"endedAt").toString(), QString::fromLatin1(endedAt));
    }
    EXPECT_TRUE(ImportPlan::sidecar(QStringLiteral("T"), moment, 1e300, false, QStringLiteral("t.mp4"))
                    .value(u"endedAt")
                    .isString());
}

TEST(ImportPlan, SidecarFileHasSortedKeysAndEscapedSlashes)
{
    const QDateTime moment(QDate(2025, 3, 1), QTime(9, 15, 42), Qt::UTC);
    const QJsonObject video =
        ImportPlan::sidecar(QStringLiteral("A/B"), moment, 60.0, false, QStringLiteral("A/B.mp4"));
    EXPECT_FALSE(video.contains(u"notes"));

    const QJsonObject audio = ImportPlan::sidecar(QStringLiteral("A/B"), moment, 60.0, true, QStringLiteral("A/B.mp3"));
    const QByteArray bytes = ImportPlan::sidecarBytes(audio);
    const QJsonObject read = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(read, audio);
    EXPECT_EQ(read.value(u"callName").toString(), QStringLiteral("Imported \u00B7 A/B"));
    EXPECT_EQ(read.value(u"notes").toArray(),
              QJsonArray{QStringLiteral("Audio only: no reels, text and image posts only.")});
    EXPECT_EQ(read.value(u"imported"), true);
    EXPECT_EQ(read.value(u"rightsConfirmed"), true);
    EXPECT_EQ(read.value(u"audioOnly"), true);
    EXPECT_TRUE(bytes.contains(R"("A\/B.mp3")"));
    QList<qsizetype> positions;
    for (const char *key : {"audioOnly", "callName", "endedAt", "imported", "notes", "originalName", "rightsConfirmed",
                            "startedAt", "title"})
        positions.append(bytes.indexOf(QByteArray("\"") + key + "\""));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_FALSE(positions.contains(-1));
}

} // namespace
