#include "Ledger/AutoPostImages.h"

#include "Ledger/PostsStore.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "TestWorkspace.h"
#include "Views/Review/PostActions.h"
#include "Views/Review/PostCardModel.h"
#include "WaitFor.h"

#include "PostKey.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Skip = AutoPostImages::Skip;
using Job = AutoPostImages::Job;

TEST(AutoPostImages, SkipOrder)
{
    const ImagePostSettings settings{.enabled = {u"face_title"_s, u"quote"_s, u"nonsense"_s}, .size = u"1080x1080"_s};
    const SocialPost quote{.id = u"p"_s, .imageTemplate = u"quote"_s};
    const auto with = [&quote](auto change) {
        SocialPost post = quote;
        change(post);
        return post;
    };
    const struct
    {
        const char *name;
        SocialPost post;
        bool audioOnly;
        bool pending;
        Skip skip;
    } cases[] = {
        {"queued", quote, true, false, Skip::none},
        {"rejected before everything", with([](SocialPost &p) {
             p.status = SocialPost::Status::Rejected;
             p.image = u"x.png"_s;
         }),
         false, true, Skip::rejected},
        {"has an image", with([](SocialPost &p) { p.image = u"x.png"_s; }), false, true, Skip::hasImage},
        {"an empty image name is none", with([](SocialPost &p) { p.image = u""_s; }), false, false, Skip::none},
        {"no template", with([](SocialPost &p) { p.imageTemplate.reset(); }), false, true, Skip::noTemplate},
        {"switched off", with([](SocialPost &p) { p.imageTemplate = u"list"_s; }), false, true, Skip::switchedOff},
        {"a face without video", with([](SocialPost &p) { p.imageTemplate = u"face_title"_s; }), true, true,
         Skip::faceWithoutVideo},
        {"a face with video", with([](SocialPost &p) { p.imageTemplate = u"face_title"_s; }), false, false, Skip::none},
        {"unknown template, even enabled", with([](SocialPost &p) { p.imageTemplate = u"nonsense"_s; }), true, false,
         Skip::unknownTemplate},
        {"a size the app doesn't make", with([](SocialPost &p) { p.imageSize = u"--size=1x1"_s; }), false, false,
         Skip::badSize},
        {"already pending", quote, false, true, Skip::pending},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AutoPostImages::skipOf(c.post, settings, c.audioOnly, c.pending), c.skip) << c.name;
    EXPECT_EQ(AutoPostImages::sizeOf(quote, settings), u"1080x1080"_s);
    EXPECT_EQ(AutoPostImages::sizeOf(with([](SocialPost &p) { p.imageSize = u"1080x1350"_s; }), settings),
              u"1080x1350"_s);
    EXPECT_EQ(AutoPostImages::skipOf(quote, ImagePostSettings{.enabled = {}}, false, false), Skip::switchedOff);
}

QByteArray postsOf(const QString &stem, const QByteArray &posts)
{
    return R"({"version": 1, "stem": ")" + stem.toUtf8() + R"(", "posts": )" + posts + "}";
}

// A scripted renderer: jobs wait until the test ends them.
class AutoPostImagesQueue : public ::testing::Test
{
protected:
    AutoPostImagesQueue()
    {
        writeFile(PostsStore::postsPath(a, ws), postsOf(a, R"([
            {"id": "1", "imageTemplate": "quote"},
            {"id": "2", "imageTemplate": "face", "imageSize": "1080x1080"},
            {"id": "3"},
            {"id": "4", "imageTemplate": "list", "status": "rejected"}])"));
        writeFile(PostsStore::postsPath(b, ws), postsOf(b, R"([{"id": "1", "imageTemplate": "x_card"}])"));
    }

    void finish()
    {
        ASSERT_FALSE(waiting.isEmpty());
        waiting.takeFirst()();
    }

    TempHome home;
    QString ws = home.path(u"workspace"_s);
    QString a = u"2025-03-14_0930"_s;
    QString b = u"2025-03-15_1000"_s;
    QList<Job> started;
    QList<std::function<void()>> waiting;
    AutoPostImages images{ws, [this](const Job &job, std::function<void()> done) {
                              started.append(job);
                              waiting.append(std::move(done));
                          }};
};

TEST_F(AutoPostImagesQueue, OneAtATimeInOrderAcrossRecordings)
{
    QSignalSpy announced(&PostsNotifier::shared(), &PostsNotifier::postsChanged);
    images.enqueue(a, false);
    images.enqueue(a, false); // finds every key pending
    images.enqueue(b, true);
    EXPECT_EQ(images.pending(),
              (QSet<QString>{PostKey::make(a, u"1"_s), PostKey::make(a, u"2"_s), PostKey::make(b, u"1"_s)}));
    ASSERT_EQ(started, (QList<Job>{{a, u"1"_s, u"quote"_s, u"1080x1350"_s, false}}));

    finish(); // a failure or a success: the same way on
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[1], (Job{a, u"2"_s, u"face"_s, u"1080x1080"_s, false}));
    EXPECT_FALSE(images.isPending(PostKey::make(a, u"1"_s)));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0][0].toString(), a);

    images.enqueue(a, false); // "2" renders now, "1" has no image yet
    finish();
    finish();
    finish();
    ASSERT_EQ(started.size(), 4);
    EXPECT_EQ(started[2], (Job{b, u"1"_s, u"x_card"_s, u"1080x1350"_s, true}));
    EXPECT_EQ(started[3], (Job{a, u"1"_s, u"quote"_s, u"1080x1350"_s, false}));
    EXPECT_TRUE(images.pending().isEmpty());
    EXPECT_FALSE(images.running());
}

TEST_F(AutoPostImagesQueue, AMissingFileQueuesNothingAnEmptyOneStillStarts)
{
    images.enqueue(u"2025-01-01_0000"_s, false);
    EXPECT_TRUE(started.isEmpty());
    images.enqueue(a, false);
    writeFile(PostsStore::postsPath(b, ws), postsOf(b, "[]"));
    finish();
    finish();
    EXPECT_EQ(started.size(), 2);
    images.enqueue(b, false);
    EXPECT_EQ(started.size(), 2);
    EXPECT_TRUE(images.pending().isEmpty());
}

// The real script over two recordings, one post failing in the middle.
TEST(AutoPostImagesScript, TwoRecordingsWithAFailure)
{
    TestWorkspace workspace;
    const QString a = u"2025-03-14_0930"_s;
    const QString b = u"2025-03-15_1000"_s;
    writeFile(PostsStore::postsPath(a, workspace.root()), postsOf(a, R"([
        {"id": "1", "hook": "First", "body": "One", "imageTemplate": "quote"},
        {"id": "2", "hook": "Second", "body": "Two", "imageTemplate": "face"}])"));
    writeFile(PostsStore::postsPath(b, workspace.root()),
              postsOf(b, R"([{"id": "1", "hook": "Third", "body": "Three", "imageTemplate": "li_card"}])"));
    AutoPostImages images(workspace.root());
    PostActions actions({.stateRoot = workspace.home().path(u"state"_s), .workspace = workspace.root()});
    PostCardModel card({&actions, nullptr, &images}, b, *PostsStore::post(PostKey::make(b, u"1"_s), workspace.root()),
                       false);

    QStringList order;
    QObject::connect(&PostsNotifier::shared(), &PostsNotifier::postsChanged, &images,
                     [&](const QString &stem) { order.append(stem); });
    images.enqueue(a, false); // "2": a face, and the job folder holds no video to take it from
    images.enqueue(b, false);
    images.enqueue(b, false);
    EXPECT_EQ(images.pending().size(), 3);
    EXPECT_TRUE(card.spinner());
    ASSERT_TRUE(waitFor([&] { return images.pending().isEmpty() && !images.running(); }, 180000));
    EXPECT_FALSE(card.spinner());

    const auto image = [&](const QString &stem, const QString &id) {
        return PostsStore::post(PostKey::make(stem, id), workspace.root()).value().hasImage();
    };
    EXPECT_TRUE(image(a, u"1"_s));
    EXPECT_FALSE(image(a, u"2"_s));
    EXPECT_TRUE(image(b, u"1"_s));
    // Each render ends with one announcement, in queue order.
    EXPECT_EQ(order, (QStringList{a, a, b}));
}

} // namespace
