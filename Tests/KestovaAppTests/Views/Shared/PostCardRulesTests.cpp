#include "Views/Recording/ContentFilterModel.h"
#include "Views/Shared/PostCardRules.h"

#include "QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace PostCardRules;

namespace {

ChannelPost channelPost(ChannelPost::Status status)
{
    return ChannelPost{.postId = u"b1"_s, .dueAt = QDateTime::fromSecsSinceEpoch(1'800'000'000), .status = status};
}

const QList<PublishJob::Channel> savedChannels{
    {u"li"_s, u"linkedin"_s, u"LinkedIn"_s}, {u"x"_s, u"twitter"_s, u"X"_s}, {u"ig"_s, u"instagram"_s, u"Instagram"_s}};

} // namespace

TEST(PostCardRules, PillPerStatusAndLifecycle)
{
    ReelEntry drafted;
    drafted.posts.insert(u"li"_s, channelPost(ChannelPost::Status::draft));
    const struct
    {
        const char *name;
        SocialPost::Status status;
        ReelEntry entry;
        Lifecycle lifecycle;
        QString pill;
    } cases[] = {
        {"proposed, even with posts", SocialPost::Status::Proposed, drafted, {Lifecycle::Posted{}}, u"Proposed"_s},
        {"rejected", SocialPost::Status::Rejected, {}, {Lifecycle::Pending{}}, u"Rejected"_s},
        {"approved, no entry", SocialPost::Status::Approved, {}, {Lifecycle::ApprovedWaiting{}}, u"Approved"_s},
        {"approved, pending", SocialPost::Status::Approved, {}, {Lifecycle::Pending{}}, u"Approved"_s},
        {"approved with a draft",
         SocialPost::Status::Approved,
         drafted,
         {Lifecycle::ApprovedWaiting{}},
         u"Draft in Buffer"_s},
        {"ledger rejected with a draft",
         SocialPost::Status::Approved,
         drafted,
         {Lifecycle::Rejected{}},
         u"Draft in Buffer"_s},
        {"scheduled with a date",
         SocialPost::Status::Approved,
         drafted,
         {Lifecycle::Scheduled{QDateTime::fromSecsSinceEpoch(1'800'000'000), false}},
         u"Scheduled"_s},
        {"partly scheduled",
         SocialPost::Status::Approved,
         drafted,
         {Lifecycle::Scheduled{std::nullopt, true}},
         u"Scheduled"_s},
        {"posted", SocialPost::Status::Approved, drafted, {Lifecycle::Posted{}}, u"Posted"_s},
        {"failed", SocialPost::Status::Approved, drafted, {Lifecycle::Failed{u"Buffer said no"_s}}, u"Failed"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pillText(c.status, c.entry, c.lifecycle), c.pill) << c.name;
}

TEST(PostCardRules, CountersByLengthAndField)
{
    const auto linkedIn = [](qsizetype length) { return counters(SocialPost{.hook = QString(length, u'a')})[0]; };
    EXPECT_EQ(linkedIn(1300),
              (Counter{u"LinkedIn"_s, 1300, 3000, 1300, Counter::Tone::faint, u"LinkedIn 1300/1300"_s, {}}));
    EXPECT_EQ(linkedIn(1301), (Counter{u"LinkedIn"_s, 1301, 3000, 1300, Counter::Tone::gold, u"LinkedIn 1301/1300"_s,
                                       u"Works, but posts under 1300 read better."_s}));
    EXPECT_EQ(linkedIn(3001), (Counter{u"LinkedIn"_s, 3001, 3000, 1300, Counter::Tone::red, u"LinkedIn 3001/1300"_s,
                                       u"Too long: it will be cut to 3000 characters."_s}));

    const struct
    {
        const char *name;
        SocialPost post;
        QStringList texts;
    } cases[] = {
        {"X counts the full text without its own field",
         SocialPost{.hook = u"  Hook  "_s, .body = u"Body"_s, .cta = u"Go"_s},
         {u"LinkedIn 14/1300"_s, u"X 14/280"_s, u"Threads 14/500"_s}},
        {"three blanks are an X text of 3",
         SocialPost{.hook = u"Hook"_s, .xVariant = u"   "_s},
         {u"LinkedIn 4/1300"_s, u"X 3/280"_s, u"Threads 4/500"_s}},
        {"an emoji and a combining accent count once",
         SocialPost{.hook = u"e\u0301👍🏽"_s, .xVariant = u"👩‍👩‍👧"_s},
         {u"LinkedIn 2/1300"_s, u"X 1/280"_s, u"Threads 2/500"_s}},
        {"X over its limit",
         SocialPost{.hook = u"h"_s, .xVariant = QString(281, u'x')},
         {u"LinkedIn 1/1300"_s, u"X 281/280"_s, u"Threads 1/500"_s}},
    };
    for (const auto &c : cases) {
        QStringList texts;
        for (const Counter &shown : counters(c.post))
            texts.append(shown.text);
        EXPECT_EQ(texts, c.texts) << c.name;
    }
    EXPECT_EQ(counters(SocialPost{.xVariant = QString(281, u'x')})[1].tone, Counter::Tone::red);
}

TEST(PostCardRules, DraftKeepsBlanksAndDropsEmptyFields)
{
    const SocialPost post{
        .id = u"p1"_s, .cta = u"Old"_s, .xVariant = u"Old X"_s, .status = SocialPost::Status::Approved};
    EXPECT_EQ(fieldsOf(SocialPost{.hook = u"H"_s}), (Fields{u"H"_s, {}, {}, {}}));
    const SocialPost edited = draft(post, Fields{u" Hook "_s, u""_s, u""_s, u"   "_s});
    EXPECT_EQ(edited.hook, u" Hook "_s);
    EXPECT_EQ(edited.cta, std::nullopt);
    EXPECT_EQ(edited.xVariant, u"   "_s);
    EXPECT_EQ(edited.status, SocialPost::Status::Approved);
}

TEST(PostCardRules, ChannelRowAndToggles)
{
    const SocialPost text{.id = u"p1"_s};
    EXPECT_EQ(channelRow(text, {}, false).note, u"Connect Buffer to post."_s);
    EXPECT_EQ(channelRow(text, {{u"ig"_s, u"instagram"_s, u"Instagram"_s}}, false),
              (ChannelRow{u"None of your Buffer channels take this kind of post."_s, {}}));

    const ChannelRow row = channelRow(SocialPost{.id = u"p1"_s, .channels = QStringList{u"x"_s}}, savedChannels, true);
    EXPECT_EQ(row.chips, (QList<ChannelChip>{
                             {u"li"_s, u"LinkedIn"_s, false, false, u"Click to post here too."_s},
                             {u"x"_s, u"X"_s, true, false, u"Posts to X. Click to skip it."_s},
                         }))
        << "a text post takes no Instagram chip; a live post holds every chip";
    EXPECT_EQ(channelRow(SocialPost{.image = u"p1.png"_s}, savedChannels, false).chips.size(), 3)
        << "a picture adds Instagram";

    const QStringList all = targets(text, savedChannels);
    EXPECT_EQ(all, (QStringList{u"li"_s, u"x"_s}));
    const struct
    {
        const char *name;
        std::optional<QStringList> list;
        QString click;
        QStringList stored;
    } toggles[] = {
        {"no list: all the others", std::nullopt, u"li"_s, {u"x"_s}},
        {"the last chip: an empty list", QStringList{u"x"_s}, u"x"_s, {}},
        {"every repeat goes", QStringList{u"x"_s, u"gone"_s, u"x"_s}, u"x"_s, {u"gone"_s}},
        {"switching on appends", QStringList{u"gone"_s}, u"li"_s, {u"gone"_s, u"li"_s}},
    };
    for (const auto &c : toggles) {
        SocialPost post = text;
        post.channels = c.list;
        EXPECT_EQ(toggled(post, targets(post, savedChannels), c.click), c.stored) << c.name;
    }
    EXPECT_TRUE(channelRow(SocialPost{.channels = QStringList{}}, savedChannels, false).chips.size() == 2);
    EXPECT_FALSE(channelRow(SocialPost{.channels = QStringList{}}, savedChannels, false).chips[0].on);
}

TEST(PostCardRules, ControlsEnabling)
{
    using S = SocialPost::Status;
    const struct
    {
        const char *name;
        S status;
        QString busy;
        bool noTargets, inBuffer, editing;
        Enabling expected;
    } cases[] = {
        {"proposed, idle",
         S::Proposed,
         {},
         false,
         false,
         false,
         {true, true, false, true, true, u"Rewrite with AI"_s, true, true, true, true}},
        {"no targets",
         S::Proposed,
         {},
         true,
         false,
         false,
         {true, false, false, true, true, u"Rewrite with AI"_s, true, true, true, true}},
        {"rewriting",
         S::Approved,
         u"rewrite"_s,
         false,
         false,
         false,
         {false, false, true, true, true, u"Rewriting…"_s, false, false, true, true}},
        {"rendering",
         S::Proposed,
         u"image"_s,
         false,
         false,
         true,
         {true, false, false, true, false, u"Rewrite with AI"_s, false, false, true, true}},
        {"approved, in Buffer",
         S::Approved,
         {},
         false,
         true,
         false,
         {false, true, true, false, false, u"Rewrite with AI"_s, false, false, true, false}},
        {"rejected",
         S::Rejected,
         {},
         false,
         false,
         false,
         {true, true, false, true, true, u"Rewrite with AI"_s, true, true, false, true}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(enabling(c.status, c.busy, c.noTargets, c.inBuffer, c.editing), c.expected) << c.name;
}

TEST(PostCardRules, TemplatesOnOffer)
{
    const QStringList all{u"face"_s,   u"face_title"_s, u"li_card"_s, u"x_card"_s,
                          u"face_x"_s, u"face_li"_s,    u"quote"_s,   u"list"_s};
    EXPECT_EQ(offeredTemplates(false, false), all);
    EXPECT_EQ(offeredTemplates(true, true), all);
    EXPECT_EQ(offeredTemplates(true, false), (QStringList{u"li_card"_s, u"x_card"_s, u"quote"_s, u"list"_s}));

    const struct
    {
        QByteArray settings;
        bool photo;
    } photos[] = {{R"({"brandPhoto": "me.jpg"})", true},
                  {R"({"brandPhoto": ""})", false},
                  {R"({"brandPhoto": 3})", false},
                  {R"(["brandPhoto"])", false},
                  {"not json", false},
                  {"", false}};
    for (const auto &c : photos)
        EXPECT_EQ(hasBrandPhoto(c.settings), c.photo) << c.settings.constData();

    const QList<MenuItem> menu = imageMenu(SocialPost{.imageTemplate = u"quote"_s}, true, false);
    EXPECT_EQ(menu, (QList<MenuItem>{{u"li_card"_s, u"Long post card"_s},
                                     {u"x_card"_s, u"Short post card"_s},
                                     {u"quote"_s, u"✓ Quote card"_s},
                                     {u"list"_s, u"List / 3 steps"_s}}));
    for (const MenuItem &item : imageMenu(SocialPost{}, false, false))
        EXPECT_FALSE(item.title.startsWith(u"✓"_s));
}

TEST(PostCardRules, HeadingsAndContentItems)
{
    using ContentIdeas::Idea;
    using ContentIdeas::Post;
    const Post linked{.id = u"p1"_s, .sourceClip = u"A"_s};
    const Post alone{.id = u"p2"_s};
    const struct
    {
        const char *name;
        Idea idea;
        std::optional<Heading> heading;
        QString summary;
    } cases[] = {
        {"a reel with one post",
         {u"A"_s, u"Reel A"_s, ContentIdeas::Reel{u"A"_s, u"Reel A"_s}, {linked}},
         Heading{u"Reel A"_s, true, 1},
         u"Reel + 1 post"_s},
        {"a reel without posts",
         {u"A"_s, u"Reel A"_s, ContentIdeas::Reel{u"A"_s, u"Reel A"_s}, {}},
         Heading{u"Reel A"_s, true, 0},
         u"Reel"_s},
        {"no reel, no posts", {u"A"_s, u"T"_s, std::nullopt, {}}, std::nullopt, {}},
        {"a linked post whose reel is filtered out",
         {u"A"_s, u"T"_s, std::nullopt, {linked}},
         Heading{u"T"_s, true, 1},
         u"Reel + 1 post"_s},
        {"a post standing alone", {u"p2"_s, u"Hook"_s, std::nullopt, {alone}}, std::nullopt, {}},
        {"two posts, none linked",
         {u"X"_s, u"T"_s, std::nullopt, {alone, alone}},
         Heading{u"T"_s, false, 2},
         u"2 posts"_s},
        {"three posts, one linked",
         {u"A"_s, u"T"_s, std::nullopt, {alone, linked, alone}},
         Heading{u"T"_s, true, 3},
         u"Reel + 3 posts"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(heading(c.idea), c.heading) << c.name;
        if (c.heading) {
            EXPECT_EQ(headingSummary(c.heading->reel, c.heading->posts), c.summary) << c.name;
        }
    }
    EXPECT_EQ(headingSummary(false, 0), QString());

    EXPECT_EQ(contentItem(SocialPost{.id = u"p"_s,
                                     .hook = u"H"_s,
                                     .sourceClipId = u""_s,
                                     .imageTemplate = u"whatever"_s,
                                     .status = SocialPost::Status::Rejected},
                          false),
              (Post{u"p"_s, u"H"_s, std::nullopt, true, false, true}));
    EXPECT_EQ(contentItem(SocialPost{.id = u"p"_s, .sourceClipId = u"B"_s, .image = u"x.png"_s}, true),
              (Post{u"p"_s, {}, u"B"_s, false, true, false}));
    EXPECT_EQ(headerLine(SocialPost{.id = u"p3"_s, .type = SocialPost::Kind::MythVsFact}), u"p3 · Myth vs fact"_s);
}

TEST(ContentFilterModel, ChipsCountsAndPicks)
{
    using ContentIdeas::Filter;
    EXPECT_EQ(ContentFilterModel::chips({{Filter::Reels, 2}}, Filter::Posts),
              (QList<ContentFilterModel::Chip>{{Filter::All, u"All"_s, 0, false},
                                               {Filter::Reels, u"Reels"_s, 2, false},
                                               {Filter::Posts, u"Posts"_s, 0, true}}));
    ContentFilterModel model;
    QSignalSpy picked(&model, &ContentFilterModel::filterPicked);
    model.pick(u"all"_s);
    EXPECT_EQ(model.filter(), Filter::All) << "pressing the chosen chip keeps it";
    model.pick(u"posts"_s);
    EXPECT_EQ(model.filter(), Filter::Posts);
    model.pick(u"nonsense"_s);
    EXPECT_EQ(model.filter(), Filter::Posts);
    EXPECT_EQ(picked.size(), 2);
}
