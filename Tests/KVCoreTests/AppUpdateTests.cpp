#include "AppUpdate.h"

#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

class AppUpdateTest : public ::testing::Test
{
protected:
    QString kestova() const { return home.videos() + QStringLiteral("/Kestova"); }
    QString legacy() const { return home.videos() + QStringLiteral("/TarvelRecorder"); }
    bool inProgress() const { return AppUpdate::recordingInProgress(AppUpdate::defaultRecordingDirs(), now); }

    TempHome home;
    const QDateTime now = QDateTime::currentDateTimeUtc();
};

TEST_F(AppUpdateTest, DefaultFoldersAreInTheVideosFolder)
{
    EXPECT_EQ(AppUpdate::defaultRecordingDirs(), (QStringList{kestova(), legacy()}));
    EXPECT_FALSE(inProgress()) << "missing folders count for nothing";
}

TEST_F(AppUpdateTest, FreshMovieFiles)
{
    struct Case
    {
        const char *name;
        QString path;
        qint64 ageSeconds;
        bool expected;
    };
    const Case cases[] = {
        {"30 s old", kestova() + QStringLiteral("/call.mov"), 30, true},
        {"120 s old", kestova() + QStringLiteral("/call.mov"), 120, false},
        {"legacy folder, capitals", legacy() + QStringLiteral("/CALL.MOV"), 30, true},
        {"in the future", kestova() + QStringLiteral("/call.mov"), -3600, true},
        {"level 2", kestova() + QStringLiteral("/sub/call.mov"), 10, true},
        {"level 3 is not examined", kestova() + QStringLiteral("/sub/deeper/call.mov"), 10, false},
        {"hidden", kestova() + QStringLiteral("/.call.mov"), 10, false},
        {"another extension", kestova() + QStringLiteral("/call.mp4"), 10, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home.videos()).removeRecursively();
        writeFile(c.path, "movie", now.addSecs(-c.ageSeconds));
        EXPECT_EQ(inProgress(), c.expected);
    }
}

TEST_F(AppUpdateTest, OpenSidecars)
{
    const std::pair<const char *, bool> cases[] = {
        {R"({"startedAt":"2026-03-04T10:00:00Z","endedAt":null})", true},
        {R"({"startedAt":"2026-03-04T10:00:00Z"})", true},
        {R"({"startedAt":"2026-03-04T10:00:00Z","endedAt":"2026-03-04T11:00:00Z"})", false},
        {"{\"startedAt\":\"x\",\"endedAt\" \n :  \"2026\"}", false},
        {R"({"title":"no start"})", false},
        {"\xff\xfe\"startedAt\"", false},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        writeFile(kestova() + QStringLiteral("/call.json"), text, now.addSecs(-5));
        EXPECT_EQ(inProgress(), expected);
    }
    writeFile(kestova() + QStringLiteral("/call.json"), R"({"startedAt":"x"})", now.addSecs(-200));
    EXPECT_FALSE(inProgress()) << "an old open sidecar is left over, not live";
}

} // namespace
