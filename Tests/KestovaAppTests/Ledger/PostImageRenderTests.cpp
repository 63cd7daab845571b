#include "Ledger/PostsStore.h"

#include "QtPrinters.h"
#include "TestFiles.h"
#include "TestWorkspace.h"
#include "WaitFor.h"

#include <QImageReader>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The real picture script, run as the application runs it.
TEST(PostImageRender, RecordsAPictureOfTheSize)
{
    TestWorkspace workspace;
    const QString stem = u"2025-03-14_0930"_s;
    writeFile(workspace.path(u"jobs/"_s + stem + u"/posts.json"_s),
              R"({"version": 1, "stem": "2025-03-14_0930", "posts": [
                  {"id": "p1", "type": "opinion", "hook": "Short hooks win", "body": "Say the point first."}]})");

    std::optional<PostImageQueue::Outcome> outcome;
    const auto started = PostsStore::renderImage(
        stem, u"p1"_s, u"quote"_s, u"1080x1350"_s, true,
        [&outcome](const PostImageQueue::Outcome &result) { outcome = result; }, workspace.root());
    ASSERT_TRUE(std::holds_alternative<PostImageQueue::Ticket>(started));
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 120000));
    ASSERT_TRUE(std::holds_alternative<std::monostate>(*outcome))
        << qPrintable(std::get<PipelineRunner::Failure>(*outcome).message);
    EXPECT_FALSE(PostImageQueue::shared().busy());

    const std::optional<SocialPost> post = PostsStore::post(stem + u"/post-p1"_s, workspace.root());
    ASSERT_TRUE(post);
    EXPECT_EQ(post->imageTemplate, u"quote"_s);
    const std::optional<QString> image = PostsStore::image(*post, stem, workspace.root());
    ASSERT_TRUE(image);
    EXPECT_EQ(QImageReader(*image).size(), QSize(1080, 1350));

    // A face template for a recording without video and without a brand
    // photo fails with the script's own sentence.
    outcome.reset();
    PostsStore::renderImage(
        stem, u"p1"_s, u"face"_s, u"1080x1080"_s, true,
        [&outcome](const PostImageQueue::Outcome &result) { outcome = result; }, workspace.root());
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 120000));
    ASSERT_TRUE(std::holds_alternative<PipelineRunner::Failure>(*outcome));
    EXPECT_TRUE(std::get<PipelineRunner::Failure>(*outcome).message.contains(u"brand photo"_s));
}
