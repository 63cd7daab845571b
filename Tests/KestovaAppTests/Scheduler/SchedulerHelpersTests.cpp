#include "ReelFile.h"
#include "Scheduler/AutoScheduler.h"
#include "SocialPost.h"

#include "QtPrinters.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SchedulerHelpers, CleanCaptionStripsMarkupAndDefusesBrackets)
{
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("<b>Hi</b> **now** -> go"), QStringLiteral("Hi now → go")},
        {QStringLiteral("a < b > c"), QStringLiteral("a ‹ b › c")},
        {QStringLiteral("<->"), QStringLiteral("‹→")},
        {QStringLiteral("<1>"), QStringLiteral("‹1›")},
        {QStringLiteral("__x__ <- y"), QStringLiteral("x ← y")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(AutoScheduler::cleanCaption(in), out) << in.toStdString();
}

TEST(SchedulerHelpers, CaptionComesFromFileThenShortlistThenTitle)
{
    QTemporaryDir dir;
    const QString workspace = dir.path();
    const QString video = workspace + QStringLiteral("/output/rec/A1_my-point.mp4");
    writeFile(video);
    EXPECT_EQ(AutoScheduler::rawCaption(video, workspace), QStringLiteral("A1 · My point"));
    writeFile(workspace + QStringLiteral("/output/rec/A1_my-point.txt"), " \n\t");
    writeFile(
        workspace + QStringLiteral("/jobs/rec/shortlist.json"),
        R"({"clips":[{"id":"B1","title":"t","caption":"Other"},{"id":" a1","title":"t","caption":"From shortlist"}]})");
    // The reel file names the clip as the pipeline wrote it (upper case),
    // the shortlist as the search did: the ids compare in their normal form.
    EXPECT_EQ(AutoScheduler::rawCaption(video, workspace), QStringLiteral("From shortlist"));
    writeFile(workspace + QStringLiteral("/output/rec/A1_my-point.txt"), "\n\nHello " + QByteArray(3000, 'x'));
    const QString fromFile = AutoScheduler::rawCaption(video, workspace);
    EXPECT_EQ(fromFile.size(), 2200);
    EXPECT_TRUE(fromFile.startsWith(QStringLiteral("\n\nHello ")));
}

TEST(SchedulerHelpers, ReelKeysOutsideOutputAreNotFiles)
{
    for (const char *key : {"../x", "rec/../x", "a/b/c", "rec/", "/x", "rec/.."})
        EXPECT_EQ(AutoScheduler::reelFile(QString::fromUtf8(key), QStringLiteral("/w")), std::nullopt) << key;
    EXPECT_EQ(AutoScheduler::reelFile(QStringLiteral("rec/01_a.mp4"), QStringLiteral("/w")),
              QStringLiteral("/w/output/rec/01_a.mp4"));
}

TEST(SchedulerHelpers, PostTitleShortensLongHooksAndFallsBackToTheKey)
{
    QTemporaryDir dir;
    SchedulerEnv env;
    env.workspace = dir.path();
    EXPECT_EQ(AutoScheduler::title(QStringLiteral("rec/post-9"), env), QStringLiteral("post-9"));
    SocialPost exact;
    exact.id = QStringLiteral("1");
    exact.hook = QStringLiteral("  ") + QString(60, u'h');
    SocialPost longer = exact;
    longer.id = QStringLiteral("2");
    longer.hook = QString(61, u'h');
    writeFile(dir.path() + QStringLiteral("/jobs/rec/posts.json"),
              *PostsFile{1, QStringLiteral("rec"), {exact, longer}}.encoded());
    EXPECT_EQ(AutoScheduler::title(QStringLiteral("rec/post-1"), env), QStringLiteral("Post 1: ") + QString(60, u'h'));
    EXPECT_EQ(AutoScheduler::title(QStringLiteral("rec/post-2"), env),
              QStringLiteral("Post 2: ") + QString(59, u'h') + QStringLiteral("…"));
    EXPECT_EQ(ReelFile::title(QStringLiteral("/o/rec/04_my-point.mp4")), QStringLiteral("04 · My point"));
    EXPECT_EQ(ReelFile::title(QStringLiteral("/o/rec/long_name.mp4")), QStringLiteral("long_name"));
}

} // namespace
