#include "Ledger/PostsStore.h"

#include "Ledger/FileLock.h"
#include "Ledger/ImagePostSettings.h"
#include "QtPrinters.h"
#include "State/Workspace.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString stem = u"2025-03-14_0930"_s;

class PostsStoreTest : public testing::Test
{
protected:
    QString root() const { return m_dir.path(); }
    QString job(const QString &relative = {}) const
    {
        return root() + u"/jobs/"_s + stem + (relative.isEmpty() ? QString() : u"/"_s + relative);
    }
    void writePosts(const QByteArray &bytes) const { writeFile(job(u"posts.json"_s), bytes); }
    QByteArray posts() const { return readFile(job(u"posts.json"_s)); }

    QTemporaryDir m_dir;
};

const QByteArray twoPosts = R"({"version": 2, "stem": "2025-03-14_0930", "extra": 1, "posts": [
    {"id": "p1", "type": "Story", "hook": "first", "unknown": true},
    {"id": "p2", "hook": "second", "image": "p2-quote.png"},
    {"id": "p1", "hook": "duplicate"}]})";

TEST_F(PostsStoreTest, PostByKey)
{
    writePosts(twoPosts);
    EXPECT_EQ(PostsStore::post(stem + u"/post-p1"_s, root())->hook, u"first"_s) << "the first of one id";
    EXPECT_EQ(PostsStore::post(stem + u"/post-p2"_s, root())->hook, u"second"_s);
    EXPECT_EQ(PostsStore::post(stem + u"/post-p9"_s, root()), std::nullopt);
    EXPECT_EQ(PostsStore::post(stem + u"/07_hook.mp4"_s, root()), std::nullopt);
    EXPECT_EQ(PostsStore::post(u"other/post-p1"_s, root()), std::nullopt);

    // A stem of ".." would read jobs/../posts.json.
    writeFile(root() + u"/posts.json"_s, twoPosts);
    EXPECT_EQ(PostsStore::post(u"../post-p1"_s, root() + u"/jobs"_s), std::nullopt);

    writePosts(R"({"version": 1, "stem": "s", "posts": [{"hook": "no id"}]})");
    EXPECT_EQ(PostsStore::post(stem + u"/post-p1"_s, root()), std::nullopt);
}

TEST_F(PostsStoreTest, ImageIsOnePlainFileInThePostsFolder)
{
    writeFile(job(u"posts/p2-quote.png"_s));
    writeFile(job(u"x.png"_s));
    writeFile(root() + u"/jobs/secret.png"_s);
    const auto image = [this](const std::optional<QString> &name, const QString &postStem = stem) {
        return PostsStore::image(SocialPost{.id = u"p"_s, .image = name}, postStem, root());
    };
    EXPECT_EQ(image(u"p2-quote.png"_s), job(u"posts/p2-quote.png"_s));
    for (const QString &bad :
         {u"../x.png"_s, u"a/b.png"_s, u""_s, u"."_s, u".."_s, u"p2-quote.png\0"_s, u"missing.png"_s}) {
        SCOPED_TRACE(qPrintable(bad));
        EXPECT_EQ(image(bad), std::nullopt);
    }
    EXPECT_EQ(image(std::nullopt), std::nullopt);
    EXPECT_EQ(image(u"secret.png"_s, u".."_s), std::nullopt);
    EXPECT_EQ(image(u"p2-quote.png"_s, u""_s), std::nullopt);
}

TEST_F(PostsStoreTest, UpdateRewritesTheWholeFileAndAnnounces)
{
    writePosts(twoPosts);
    QSignalSpy changed(&PostsNotifier::shared(), &PostsNotifier::postsChanged);
    EXPECT_TRUE(PostsStore::update(stem, u"p2"_s, root(), [](SocialPost &post) {
        post.status = SocialPost::Status::Approved;
        post.image.reset();
    }));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toString(), stem);
    const std::optional<PostsFile> file = PostsFile::decode(posts());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->version, 2);
    ASSERT_EQ(file->posts.size(), 3);
    EXPECT_EQ(file->posts[1].status, SocialPost::Status::Approved);
    EXPECT_EQ(file->posts[1].image, std::nullopt);
    EXPECT_EQ(file->posts[0].type, SocialPost::Kind::Opinion);
    EXPECT_FALSE(posts().contains("unknown"));
    EXPECT_FALSE(posts().contains("extra"));
    EXPECT_TRUE(QFileInfo::exists(PostsStore::lockPath(stem, root())));
}

TEST_F(PostsStoreTest, UpdateWritesNothing)
{
    QSignalSpy changed(&PostsNotifier::shared(), &PostsNotifier::postsChanged);
    const auto touch = [](SocialPost &post) { post.hook = u"changed"_s; };

    EXPECT_FALSE(PostsStore::update(stem, u"p1"_s, root(), touch)) << "no job folder";
    EXPECT_FALSE(QFileInfo::exists(job())) << "update never creates the folder";
    ASSERT_TRUE(QDir().mkpath(job()));
    EXPECT_EQ(PostsStore::update(stem, u"p1"_s, root(), touch),
              (PostsStore::Updated{PostsStore::Updated::Kind::missing, u"posts.json is missing"_s}));
    EXPECT_FALSE(QFileInfo::exists(job(u"posts.json"_s)));

    using Kind = PostsStore::Updated::Kind;
    const std::pair<QByteArray, Kind> cases[] = {
        {QByteArray(twoPosts).replace("\"p1\"", "\"q1\""), Kind::noSuchPost},
        {R"({"version": 1, "stem": "2025-03-14_0930", "posts": [{"hook": "x"}]})", Kind::unreadable}, // no id
        {R"({"version": 1, "stem": "2025-03-15_1000", "posts": [{"id": "p1"}]})", Kind::unreadable},  // other stem
    };
    for (const auto &[bytes, kind] : cases) {
        writePosts(bytes);
        const PostsStore::Updated outcome = PostsStore::update(stem, u"p1"_s, root(), touch);
        EXPECT_EQ(outcome.kind, kind);
        EXPECT_FALSE(outcome.reason.isEmpty());
        EXPECT_EQ(posts(), bytes);
    }
    EXPECT_FALSE(QFileInfo::exists(root() + u"/jobs/2025-03-15_1000"_s));
    EXPECT_EQ(changed.size(), 0);
}

// A damaged posts.json is not an empty one: readers are told so, and the
// news goes out, so the window can name the file.
TEST_F(PostsStoreTest, ReadTellsADamagedFileFromAMissingOne)
{
    using State = PostsStore::Read::State;
    QSignalSpy readable(&PostsNotifier::shared(), &PostsNotifier::postsReadable);
    EXPECT_EQ(PostsStore::read(stem, root()).state, State::missing);
    writePosts(R"({"version": 2, "stem": "2025-03-14_0930", "posts": [{"id": "p1", "hook": "h)");
    const PostsStore::Read damaged = PostsStore::read(stem, root());
    EXPECT_EQ(damaged.state, State::unreadable);
    EXPECT_TRUE(damaged.posts().isEmpty());
    EXPECT_EQ(PostsStore::unreadableSentence(stem),
              u"jobs/2025-03-14_0930/posts.json can't be read; fix or remove it."_s);
    EXPECT_EQ(PostsStore::update(stem, u"p1"_s, root(), [](SocialPost &) {}).reason,
              PostsStore::unreadableSentence(stem));
    writePosts(twoPosts);
    EXPECT_EQ(PostsStore::read(stem, root()).posts().size(), 3);
    EXPECT_EQ(PostsStore::read(u"../x"_s, root()).state, State::missing) << "an unsafe stem reads nothing";

    QList<bool> told;
    for (const QList<QVariant> &signal : readable) {
        EXPECT_EQ(signal.at(0).toString(), stem);
        told.append(signal.at(1).toBool());
    }
    EXPECT_EQ(told, (QList<bool>{true, false, false, true}));
}

TEST_F(PostsStoreTest, SaveWritesOnlyUnderASafeExistingStem)
{
    QSignalSpy changed(&PostsNotifier::shared(), &PostsNotifier::postsChanged);
    const PostsFile file(PostsFile{.stem = stem, .posts = {SocialPost{.id = u"p1"_s}}});

    EXPECT_FALSE(PostsStore::save(file, root())) << "the job folder is missing";
    EXPECT_EQ(changed.size(), 0) << "a failed write is not announced";

    ASSERT_TRUE(QDir().mkpath(root() + u"/jobs"_s));
    for (const QString &bad : {u".."_s, u""_s, u"a/b"_s}) {
        PostsFile unsafe = file;
        unsafe.stem = bad;
        EXPECT_FALSE(PostsStore::save(unsafe, root())) << qPrintable(bad);
    }
    EXPECT_FALSE(QFileInfo::exists(root() + u"/posts.json"_s));
    EXPECT_EQ(changed.size(), 0);

    ASSERT_TRUE(QDir().mkpath(job()));
    EXPECT_TRUE(PostsStore::save(file, root()));
    EXPECT_EQ(PostsFile::decode(posts()), file);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toString(), stem);
}

TEST_F(PostsStoreTest, UpdateKeepsAChangeMadeUnderTheScriptsLock)
{
    writePosts(R"({"version": 1, "stem": "2025-03-14_0930", "posts": [{"id": "p1"}]})");
    FileLock held = FileLock::lockInFolder(PostsStore::lockPath(stem, root()));
    ASSERT_TRUE(held);
    std::thread writer(
        [&] { PostsStore::update(stem, u"p1"_s, root(), [](SocialPost &post) { post.hook = u"edited"_s; }); });
    // What the pipeline writes while it holds the lock; an update that read
    // the file without waiting would write it away.
    QTest::qWait(100);
    writePosts(R"({"version": 1, "stem": "2025-03-14_0930", "posts": [{"id": "p1"}, {"id": "p2"}]})");
    held = FileLock();
    writer.join();
    const std::optional<PostsFile> file = PostsFile::decode(posts());
    ASSERT_TRUE(file);
    ASSERT_EQ(file->posts.size(), 2);
    EXPECT_EQ(file->posts[0].hook, u"edited"_s);
}

TEST_F(PostsStoreTest, ImageCommand)
{
    const QString w = root();
    const QStringList base{u"-n"_s,
                           u"15"_s,
                           w + u"/pipeline/venv/bin/python"_s,
                           w + u"/pipeline/post_image.py"_s,
                           u"--job"_s,
                           job(),
                           u"--post"_s,
                           u"-rf"_s,
                           u"--template"_s,
                           u"quote"_s,
                           u"--size"_s,
                           u"1080x1080"_s};
    EXPECT_EQ(PostsStore::imageCommand(stem, u"-rf"_s, u"quote"_s, u"1080x1080"_s, false, w),
              (PostsStore::Command{u"/usr/bin/nice"_s, base, w}));
    EXPECT_EQ(PostsStore::imageCommand(stem, u"-rf"_s, u"quote"_s, u"1080x1080"_s, true, w).arguments,
              base + QStringList{u"--audio-only"_s});
}

TEST_F(PostsStoreTest, RenderRefusesBadInputBeforeStarting)
{
    struct Case
    {
        QString stem, templateName, size;
    };
    for (const Case &c : {Case{stem, u"poster"_s, u"1080x1350"_s}, Case{stem, u"quote"_s, u"1200x628"_s},
                          Case{u".."_s, u"quote"_s, u"1080x1350"_s}}) {
        bool called = false;
        const auto result = PostsStore::renderImage(
            c.stem, u"p1"_s, c.templateName, c.size, false,
            [&called](const PostImageQueue::Outcome &) { called = true; }, root());
        ASSERT_TRUE(std::holds_alternative<PipelineRunner::Failure>(result));
        EXPECT_FALSE(std::get<PipelineRunner::Failure>(result).message.isEmpty());
        EXPECT_FALSE(PostImageQueue::shared().busy());
        QCoreApplication::processEvents();
        EXPECT_FALSE(called);
    }
}

// The queue with jobs that stand in for the picture script.
TEST(PostImageQueue, RunsOneAfterTheOtherAlsoAfterAFailure)
{
    PostImageQueue queue;
    std::atomic<int> running = 0;
    std::atomic<int> most = 0;
    QStringList ended;
    const auto job = [&](std::optional<PipelineRunner::Failure> failure) {
        return [&, failure]() {
            most = std::max(most.load(), ++running);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            --running;
            return failure;
        };
    };
    const auto record = [&ended](const QString &name) {
        return [&ended, name](const PostImageQueue::Outcome &outcome) {
            ended.append(name + (std::holds_alternative<PipelineRunner::Failure>(outcome) ? u":failed"_s : u":ok"_s));
        };
    };
    QSignalSpy busy(&queue, &PostImageQueue::busyChanged);
    queue.enqueue(job(PipelineRunner::Failure{u"broken"_s}), record(u"first"_s));
    EXPECT_TRUE(queue.busy());
    queue.enqueue(job(std::nullopt), record(u"second"_s));
    ASSERT_TRUE(waitFor([&] { return ended.size() == 2; }));
    EXPECT_EQ(ended, (QStringList{u"first:failed"_s, u"second:ok"_s}));
    EXPECT_EQ(most, 1);
    EXPECT_FALSE(queue.busy());
}

TEST(PostImageQueue, CancelledWaitStartsNothingAndLeavesTheQueueFree)
{
    PostImageQueue queue;
    std::atomic<bool> release = false;
    std::atomic<int> started = 0;
    bool firstDone = false;
    queue.enqueue(
        [&]() -> std::optional<PipelineRunner::Failure> {
            ++started;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return std::nullopt;
        },
        [&](const PostImageQueue::Outcome &) { firstDone = true; });

    std::optional<PostImageQueue::Outcome> cancelled;
    PostImageQueue::Ticket waiting = queue.enqueue(
        [&]() -> std::optional<PipelineRunner::Failure> {
            ++started;
            return std::nullopt;
        },
        [&](const PostImageQueue::Outcome &outcome) { cancelled = outcome; });
    QTest::qWait(PostImageQueue::pollMilliseconds * 2);
    waiting.cancel();
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(std::holds_alternative<PostImageQueue::Cancelled>(*cancelled));
    EXPECT_TRUE(queue.busy()) << "the running job still holds the queue";

    release = true;
    ASSERT_TRUE(waitFor([&] { return firstDone; }));
    EXPECT_FALSE(queue.busy());
    bool thirdDone = false;
    queue.enqueue(
        [&] {
            ++started;
            return std::optional<PipelineRunner::Failure>();
        },
        [&](const PostImageQueue::Outcome &) { thirdDone = true; });
    ASSERT_TRUE(waitFor([&] { return thirdDone; }));
    EXPECT_EQ(started, 2) << "the cancelled job never ran";
}

TEST(ImagePostSettings, LoadFallsBackKeyByKey)
{
    TempHome home;
    const QString settings = Workspace::root() + u"/settings.json"_s;
    const ImagePostSettings builtIn = ImagePostSettings::builtIn();
    EXPECT_EQ(ImagePostSettings::load(), builtIn);
    EXPECT_EQ(builtIn.enabled.size(), 8);
    EXPECT_EQ(builtIn.size, u"1080x1350"_s);
    EXPECT_EQ(builtIn.defaults.value(u"opinion"_s), u"face_x"_s);

    struct Case
    {
        const char *json;
        ImagePostSettings expected;
    };
    ImagePostSettings square = builtIn;
    square.size = u"1080x1080"_s;
    ImagePostSettings none = builtIn;
    none.enabled = {};
    ImagePostSettings odd = builtIn;
    odd.enabled = {u"poster"_s, u"quote"_s};
    ImagePostSettings storyQuote = builtIn;
    storyQuote.defaults[u"story"_s] = u"quote"_s;
    storyQuote.defaults[u"new"_s] = u"x"_s;
    const Case cases[] = {
        {R"({"imagePosts": {"size": "1080x1080"}})", square},
        {R"({"imagePosts": {"size": "1200x628"}})", builtIn},
        {R"({"imagePosts": {"size": 1080}})", builtIn},
        {R"({"imagePosts": {"enabled": []}})", none},
        {R"({"imagePosts": {"enabled": ["poster", "quote"]}})", odd},
        {R"({"imagePosts": {"enabled": "quote"}})", builtIn},
        {R"({"imagePosts": {"defaults": {"story": "quote", "new": "x"}}})", storyQuote},
        {R"({"imagePosts": {"defaults": {"story": "quote", "list": 3}}})", builtIn},
        {R"({"imagePosts": []})", builtIn},
        {R"([1])", builtIn},
        {"not json", builtIn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        writeFile(settings, c.json);
        EXPECT_EQ(ImagePostSettings::load(), c.expected);
    }
}

TEST(ImagePostSettings, SaveReplacesOnlyItsOwnKey)
{
    TempHome home;
    const QString settings = Workspace::root() + u"/settings.json"_s;
    writeFile(settings, R"({"timezone": "Europe/Berlin", "imagePosts": {"old": 1, "size": "1080x1080"}})");
    ImagePostSettings value = ImagePostSettings::load();
    value.enabled.removeAll(u"quote"_s);
    value.save();
    const QJsonObject object = QJsonDocument::fromJson(readFile(settings)).object();
    EXPECT_EQ(object.value(u"timezone"_s).toString(), u"Europe/Berlin"_s);
    EXPECT_EQ(object.value(u"imagePosts"_s).toObject().keys(), (QStringList{u"defaults"_s, u"enabled"_s, u"size"_s}));
    EXPECT_EQ(ImagePostSettings::load(), value);
    EXPECT_EQ(value.enabled.size(), 7);
    EXPECT_EQ(value.size, u"1080x1080"_s);
}

} // namespace
