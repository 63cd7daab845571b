#include "Ledger/ImagePostPreviews.h"

#include "Ledger/ImagePostSettings.h"
#include "Ledger/PostsStore.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "TestWorkspace.h"
#include "WaitFor.h"

#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The samples render under `nice -n 15`, behind everything else: on a
// machine whose every core is busy (four runnable programs a core) each
// 0.4 CPU-s sample took close to a minute, and eight of them over 240 s.
// Two of these waits, added up, stay under the suite's rendering limit.
constexpr int renderWaitMs = 540000;

TEST(ImagePostPreviewKeys, BrandAndVersionInTheDigitsTemplateAndSizeInTheName)
{
    TestWorkspace workspace;
    const std::optional<QString> key = ImagePostPreviews::key(u"quote"_s, u"1080x1350"_s, workspace.root());
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->startsWith(u"post-quote-1080x1350-"_s));
    EXPECT_EQ(key->size(), QStringLiteral("post-quote-1080x1350-").size() + 12);
    EXPECT_EQ(key->right(12), ImagePostPreviews::key(u"list"_s, u"1080x1080"_s, workspace.root())->right(12));
    writeFile(workspace.path(u"brand.json"_s), R"({"primary":"#336699"})");
    EXPECT_NE(*key, *ImagePostPreviews::key(u"quote"_s, u"1080x1350"_s, workspace.root()));
    EXPECT_FALSE(ImagePostPreviews::key(u"../quote"_s, u"1080x1350"_s, workspace.root()));
    EXPECT_FALSE(ImagePostPreviews::key(u"quote"_s, u"1x1"_s, workspace.root()));
}

// Each of the eight samples is rendered once, in turn, although the
// gallery asks for all of them again every time one arrives.
TEST(ImagePostPreviewRenders, EightSamplesEachOnce)
{
    TestWorkspace workspace;
    ImagePostPreviews previews({.workspace = workspace.root(), .queue = &PostImageQueue::shared()});
    QSignalSpy started(&previews, &ImagePostPreviews::renderStarted);
    const auto askAll = [&] {
        int ready = 0;
        for (const QString &name : ImageTemplates::all())
            ready += previews.sample(name, u"1080x1350"_s).has_value();
        return ready;
    };
    QObject::connect(&previews, &ImagePostPreviews::versionChanged, &previews, askAll);
    EXPECT_EQ(askAll(), 0);
    ASSERT_TRUE(waitFor([&] { return previews.version() == 8; }, renderWaitMs));
    EXPECT_EQ(started.size(), 8);
    for (qsizetype i = 0; i < started.size(); ++i)
        EXPECT_TRUE(started.at(i).at(0).toString().startsWith(u"post-"_s + ImageTemplates::all().at(i) + u'-'));
    EXPECT_EQ(askAll(), 8);
    const QString quote = previews.folder() + u'/' + *previews.sample(u"quote"_s, u"1080x1350"_s) + u".png"_s;
    EXPECT_EQ(QImageReader(quote).size(), QSize(1080, 1350));
}

TEST(ImagePostPreviewRenders, ASampleWaitsForARealPostPicture)
{
    TestWorkspace workspace;
    const QString stem = u"2025-03-14_0930"_s;
    writeFile(workspace.path(u"jobs/"_s + stem + u"/posts.json"_s),
              R"({"version": 1, "stem": "2025-03-14_0930", "posts": [
                  {"id": "p1", "type": "opinion", "hook": "Short hooks win", "body": "Say the point first."}]})");
    ImagePostPreviews previews({.workspace = workspace.root(), .queue = &PostImageQueue::shared()});

    std::optional<PostImageQueue::Outcome> picture;
    bool sampleThen = true;
    const QString sampleFile =
        previews.folder() + u'/' + *ImagePostPreviews::key(u"quote"_s, u"1080x1080"_s, workspace.root()) + u".png"_s;
    PostsStore::renderImage(
        stem, u"p1"_s, u"quote"_s, u"1080x1350"_s, true,
        [&](const PostImageQueue::Outcome &outcome) {
            picture = outcome;
            sampleThen = QFileInfo::exists(sampleFile);
        },
        workspace.root());
    ASSERT_TRUE(PostImageQueue::shared().busy());
    EXPECT_FALSE(previews.sample(u"quote"_s, u"1080x1080"_s));
    ASSERT_TRUE(waitFor([&] { return picture.has_value(); }, renderWaitMs));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*picture));
    EXPECT_FALSE(sampleThen) << "the sample ran beside the post picture";
    ASSERT_TRUE(waitFor([&] { return previews.version() == 1; }, renderWaitMs));
    EXPECT_TRUE(previews.sample(u"quote"_s, u"1080x1080"_s));
}

TEST(ImagePostPreviewRenders, AScriptThatWritesNoSampleFailsOnce)
{
    TestWorkspace workspace;
    writeFile(workspace.path(u"pipeline/post_image.py"_s), "import sys\nsys.exit(0)\n");
    ImagePostPreviews previews({.workspace = workspace.root(), .queue = &PostImageQueue::shared()});
    QSignalSpy started(&previews, &ImagePostPreviews::renderStarted);
    const QString key = *ImagePostPreviews::key(u"list"_s, u"1080x1350"_s, workspace.root());
    previews.sample(u"list"_s, u"1080x1350"_s);
    ASSERT_TRUE(waitFor([&] { return previews.isFailed(key); }, renderWaitMs));
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(previews.sample(u"list"_s, u"1080x1350"_s));
        QTest::qWait(50);
    }
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(previews.version(), 0);
}

} // namespace
