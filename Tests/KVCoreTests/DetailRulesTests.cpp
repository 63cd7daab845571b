#include "DetailRules.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace DetailRules;
using ContentIdeas::Filter;
using ContentIdeas::Post;
using ContentIdeas::Reel;

QList<Clip> clipList(std::initializer_list<const char *> ids)
{
    QList<Clip> clips;
    for (const char *id : ids)
        clips.append({QString::fromLatin1(id), QStringLiteral("Title ") + QString::fromLatin1(id)});
    return clips;
}

QSet<QString> set(std::initializer_list<const char *> ids)
{
    QSet<QString> out;
    for (const char *id : ids)
        out.insert(QString::fromLatin1(id));
    return out;
}

Post post(const char *id, std::optional<QString> source = std::nullopt, bool rejected = false)
{
    return {.id = QString::fromLatin1(id), .hook = QString::fromLatin1(id), .sourceClip = source, .rejected = rejected};
}

TEST(DetailRules, DefaultTab)
{
    EXPECT_EQ(defaultTab(0, 0, 0), Tab::Source) << "nothing made yet";
    EXPECT_EQ(defaultTab(0, 0, 2), Tab::Reels) << "only posts";
    EXPECT_EQ(defaultTab(1, 0, 0), Tab::Reels);
    EXPECT_EQ(defaultTab(0, 1, 0), Tab::Reels);
    EXPECT_EQ(tabFromRaw(QStringLiteral("source")), Tab::Source);
    EXPECT_EQ(tabFromRaw(QStringLiteral("Content")), std::nullopt);
}

TEST(DetailRules, PendingClipsCompareByNormalForm)
{
    // Reel files carry ids upper-cased; the shortlist keeps "a".
    const Clips clips = clipList({"a", " b", "c"});
    EXPECT_EQ(pendingCount(clips, set({"A", "B"})), 1);
    EXPECT_EQ(pendingCount(std::nullopt, {}), 0);
    EXPECT_EQ(pendingClipIDs(Filter::All, clips, set({"A"})), set({"B", "C"}));
    EXPECT_TRUE(pendingClipIDs(Filter::Posts, clips, {}).isEmpty()) << "only under all";
    EXPECT_TRUE(pendingClipIDs(Filter::Reels, clips, {}).isEmpty());
}

TEST(DetailRules, ShortlistSwitchesOnlyBeforeAnyChoiceOrReel)
{
    const Clips clips = clipList({"a", "b"});
    EXPECT_TRUE(shortlistSwitches(clips, set({"A"}), false, 0));
    EXPECT_FALSE(shortlistSwitches(clips, set({"A"}), true, 0)) << "the user picked a tab";
    EXPECT_FALSE(shortlistSwitches(clips, set({"A"}), false, 1)) << "a reel is rendered";
    EXPECT_FALSE(shortlistSwitches(clips, set({"A", "B"}), false, 0)) << "every clip has its reel";
    EXPECT_FALSE(shortlistSwitches(QList<Clip>{}, {}, false, 0));
    EXPECT_FALSE(shortlistSwitches(std::nullopt, {}, false, 0));
}

TEST(DetailRules, ContentReels)
{
    const QList<Reel> files{{QStringLiteral("A"), QStringLiteral("A · Hook"), true},
                            {QStringLiteral("07"), QStringLiteral("07 · Pricing talk"), true},
                            {QStringLiteral("07"), QStringLiteral("07 · Again"), true}};
    const QList<Reel> reels = contentReels(clipList({"a", "b"}), set({"A"}), files);
    const QList<Reel> expected{{QStringLiteral("a"), QStringLiteral("Title a"), true},
                               {QStringLiteral("b"), QStringLiteral("Title b"), false},
                               {QStringLiteral("07"), QStringLiteral("07 · Pricing talk"), true}};
    EXPECT_EQ(reels, expected) << "clip a and file A are one idea; 07 is added once";
    EXPECT_EQ(contentReels(std::nullopt, {}, files).size(), 2);
}

TEST(DetailRules, PostsGoUnderTheirPendingClipOrIntoTheList)
{
    const Clips clips = clipList({"a", "b"});
    const QSet<QString> rendered = set({"A"});
    const QList<Reel> reels = contentReels(clips, rendered, {{QStringLiteral("A"), QStringLiteral("A"), true}});
    const QList<Post> posts{post("p1", QStringLiteral("B")), post("p2", QStringLiteral("A")), post("p3"),
                            post("p4", QStringLiteral("zz"))};

    const QList<ContentIdeas::Idea> all = otherPostIdeas(reels, posts, pendingClipIDs(Filter::All, clips, rendered));
    QStringList ids;
    for (const ContentIdeas::Idea &idea : all) {
        for (const Post &p : idea.posts)
            ids.append(idea.id + u'/' + p.id);
    }
    // p1 waits under clip b; p2 (written from "A") joins reel "a".
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a/p2"), QStringLiteral("p3/p3"), QStringLiteral("p4/p4")}));
    EXPECT_EQ(otherPostIdeas(reels, posts, pendingClipIDs(Filter::Posts, clips, rendered)).size(), 4)
        << "under posts every post is listed";

    EXPECT_EQ(linkedPosts(QStringLiteral("b"), posts, Filter::All), (QList<int>{0}));
    EXPECT_TRUE(linkedPosts(QStringLiteral("b"), posts, Filter::Reels).isEmpty());
}

TEST(DetailRules, LinkedPostsPutRejectedLast)
{
    const QString c = QStringLiteral("c");
    const QList<Post> posts{post("approved", c), post("rejected", QStringLiteral("C"), true), post("proposed", c),
                            post("other", QStringLiteral("d"))};
    EXPECT_EQ(linkedPosts(c, posts, Filter::All), (QList<int>{0, 2, 1}));
}

TEST(DetailRules, ProposedShows)
{
    EXPECT_FALSE(showsProposed(std::nullopt, {}));
    EXPECT_TRUE(showsProposed(QList<Clip>{}, {})) << "a shortlist without clips still shows";
    EXPECT_TRUE(showsProposed(clipList({"a", "b"}), set({"A"})));
    EXPECT_FALSE(showsProposed(clipList({"a", "b"}), set({"A", "B"})));
}

TEST(DetailRules, HeaderGates)
{
    struct Case
    {
        const char *name;
        Gates gates;
        std::optional<QString> reprocess;
        QString help;
        bool discoverDisabled;
        QString chip;
    };
    const QString general = QStringLiteral("Discover reels and posts in this call");
    const QString offloadHelp = QStringLiteral(
        "The source video was offloaded to free space, so this call can't be transcribed or analysed again. Its "
        "reels are kept.");
    const QString missingHelp = QStringLiteral(
        "No video file was saved for this call (the recording failed or the file was moved), so there's nothing to "
        "analyse.");
    const QString transcribing = QStringLiteral("This call is still being transcribed.");
    const Case cases[] = {
        {"nothing blocks", {}, std::nullopt, general, false, {}},
        {"offloaded",
         {.offloaded = true},
         QStringLiteral("The source video was offloaded."),
         offloadHelp,
         false,
         QStringLiteral("OFFLOADED")},
        {"offloaded and missing",
         {.offloaded = true, .videoMissing = true, .running = true},
         QStringLiteral("The source video was offloaded."),
         offloadHelp,
         true,
         QStringLiteral("OFFLOADED")},
        {"video missing",
         {.videoMissing = true},
         QStringLiteral("The source video is missing."),
         missingHelp,
         true,
         QStringLiteral("NO VIDEO")},
        {"can't be read",
         {.unreadable = QStringLiteral("The file is empty.")},
         QStringLiteral("The source video can't be read."),
         QStringLiteral("The file is empty."),
         false,
         QStringLiteral("CAN'T BE READ")},
        {"missing beats can't be read",
         {.videoMissing = true, .unreadable = QStringLiteral("The file is empty.")},
         QStringLiteral("The source video is missing."),
         missingHelp,
         true,
         QStringLiteral("NO VIDEO")},
        {"transcription queued",
         {.running = true, .blockReason = transcribing},
         QStringLiteral("Wait for the current run to finish."),
         transcribing,
         true,
         {}},
        {"still recording",
         {.recordingNow = true},
         QStringLiteral("Still recording."),
         QStringLiteral("Still recording."),
         true,
         {}},
        {"paused for room",
         {.pausedForRoom = true},
         QStringLiteral("Recording is paused: the disk is full."),
         QStringLiteral("Recording is paused: the disk is full."),
         true,
         QStringLiteral("PAUSED: DISK FULL")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reprocessBlock(c.gates), c.reprocess);
        EXPECT_EQ(findReelsHelp(c.gates), c.help);
        EXPECT_EQ(discoverDisabled(c.gates), c.discoverDisabled);
        EXPECT_EQ(stateChip(c.gates), c.chip);
    }
}

TEST(DetailRules, Elapsed)
{
    const QDateTime since(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
    EXPECT_EQ(elapsed(since, since.addSecs(59)), QStringLiteral("0:59"));
    EXPECT_EQ(elapsed(since, since.addSecs(60)), QStringLiteral("1:00"));
    EXPECT_EQ(elapsed(since, since.addSecs(3725)), QStringLiteral("62:05"));
    EXPECT_EQ(elapsed(since, since.addMSecs(59'999)), QStringLiteral("0:59")) << "fractions are cut off";
    EXPECT_EQ(elapsed(since, since.addSecs(-30)), QStringLiteral("0:00")) << "a start in the future";
}

// The empty "Content" tab says how content comes in the state the copy is
// in: by itself only with a service address and automatic content on. By
// hand, "Discover content" proposes moments and the user renders them.
TEST(DetailRules, EmptyNoteSaysHowContentComes)
{
    EXPECT_EQ(emptyNote(false, true, false),
              QStringLiteral("Making content automatically after each call is off. Click Discover content and the app "
                             "proposes the moments worth posting in this call, the best ones ticked, and writes post "
                             "ideas. Render the ticked moments as reels, then approve what you like here."));
    const QString byItself = QStringLiteral("New calls turn into content by themselves right after the call");
    const struct
    {
        bool noShortlistWritten, hasService, autoContent;
        QString starts;
    } cases[] = {
        {false, true, true, byItself},
        {false, true, false, QStringLiteral("Making content automatically after each call is off. Click Discover")},
        {false, false, true,
         QStringLiteral("Discovering content needs the Kestova service, and this copy of Kestova "
                        "has no address for it (\"apiURL\" in the bundle's config.json).")},
        {false, false, false, QStringLiteral("Discovering content needs the Kestova service")},
        {true, true, true, QStringLiteral("The last run answered without saving a shortlist.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.noShortlistWritten << c.hasService << c.autoContent);
        const QString note = emptyNote(c.noShortlistWritten, c.hasService, c.autoContent);
        EXPECT_TRUE(note.startsWith(c.starts)) << note.toStdString();
        EXPECT_EQ(note.contains(byItself), c.starts == byItself);
    }
}

} // namespace
