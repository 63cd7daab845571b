#include "SocialPost.h"

#include "PostChannels.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

TEST(PostsFile, DecodesEveryField)
{
    const std::optional<PostsFile> file = PostsFile::decode(R"({
        "version": 3, "stem": "2026-03-04_0915", "extra": true,
        "posts": [
          {"id": "p1", "type": "myth_vs_fact", "hook": "H", "body": "B", "cta": "C", "xVariant": "X",
           "sourceClipId": "7b", "sourceSentences": [1, 2], "imageTemplate": "quote", "imageSize": "1080x1350",
           "image": "p1.png", "faceTime": 12.5, "status": "approved", "channels": ["c1"], "unknown": 1},
          {"id": "p2"}
        ]})");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->version, 3);
    EXPECT_EQ(file->stem, QStringLiteral("2026-03-04_0915"));
    ASSERT_EQ(file->posts.size(), 2);
    const SocialPost full{
        .id = QStringLiteral("p1"),
        .type = SocialPost::Kind::MythVsFact,
        .hook = QStringLiteral("H"),
        .body = QStringLiteral("B"),
        .cta = QStringLiteral("C"),
        .xVariant = QStringLiteral("X"),
        .sourceClipId = QStringLiteral("7b"),
        .sourceSentences = QList<qint64>{1, 2},
        .imageTemplate = QStringLiteral("quote"),
        .imageSize = QStringLiteral("1080x1350"),
        .image = QStringLiteral("p1.png"),
        .faceTime = 12.5,
        .status = SocialPost::Status::Approved,
        .channels = QStringList{QStringLiteral("c1")},
    };
    EXPECT_EQ(file->posts[0], full);
    EXPECT_EQ(file->posts[1], SocialPost{.id = QStringLiteral("p2")});
}

TEST(PostsFile, LenientInsideAPost)
{
    const std::optional<PostsFile> file = PostsFile::decode(R"({"version": 1, "stem": "s", "posts": [
        {"id": "p", "type": "Story", "hook": 5, "body": null, "cta": 1, "status": "done",
         "sourceSentences": [1.5], "faceTime": "3", "channels": ["a", 2]}]})");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->posts[0], SocialPost{.id = QStringLiteral("p")});
    EXPECT_EQ(file->posts[0].type, SocialPost::Kind::Opinion);
    EXPECT_EQ(file->posts[0].status, SocialPost::Status::Proposed);
}

TEST(PostsFile, StrictAtTheTop)
{
    for (const char *bad : {
             R"({"stem": "s", "posts": []})",
             R"({"version": "1", "stem": "s", "posts": []})",
             R"({"version": 1.5, "stem": "s", "posts": []})",
             R"({"version": 1, "posts": []})",
             R"({"version": 1, "stem": "s", "posts": {}})",
             R"({"version": 1, "stem": "s", "posts": [{"type": "story"}]})",
             R"({"version": 1, "stem": "s", "posts": [{"id": 3}]})",
             R"([])",
             "not json",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(PostsFile::decode(bad));
    }
}

TEST(SocialPost, RawValues)
{
    const std::pair<SocialPost::Kind, const char16_t *> kinds[] = {
        {SocialPost::Kind::Story, u"story"},  {SocialPost::Kind::Opinion, u"opinion"},
        {SocialPost::Kind::List, u"list"},    {SocialPost::Kind::MythVsFact, u"myth_vs_fact"},
        {SocialPost::Kind::HowTo, u"how_to"},
    };
    for (const auto &[kind, raw] : kinds) {
        EXPECT_EQ(SocialPost::rawValue(kind), QString::fromUtf16(raw));
        EXPECT_EQ(SocialPost::kindFromRaw(QString::fromUtf16(raw)), kind);
    }
    EXPECT_EQ(SocialPost::statusFromRaw(QStringLiteral("rejected")), SocialPost::Status::Rejected);
    EXPECT_EQ(SocialPost::statusFromRaw(QStringLiteral("Approved")), std::nullopt);
    EXPECT_EQ(SocialPost::kindFromRaw(QStringLiteral("how-to")), std::nullopt);
}

TEST(SocialPost, FullTextTrimsAndDropsEmptyParts)
{
    EXPECT_EQ((SocialPost{.hook = u"  Hook  "_s, .body = u"Body"_s}).fullText(), u"Hook\n\nBody"_s);
    EXPECT_EQ((SocialPost{.hook = u"H"_s, .body = u"\n "_s, .cta = u" C\t"_s}).fullText(), u"H\n\nC"_s);
    const SocialPost blank{.hook = u" "_s, .body = u"\n"_s, .cta = u"\t"_s};
    EXPECT_EQ(blank.fullText(), QString());
    for (const QString &service : {u"x"_s, u"linkedin"_s, u"instagram"_s, u"tiktok"_s})
        EXPECT_EQ(blank.text(service), QString()) << qPrintable(service);
}

struct TextCase
{
    const char *name;
    SocialPost post;
    QString service;
    QString expected;
};

QString repeated(const QString &unit, qsizetype count)
{
    return unit.repeated(count);
}

class SocialPostText : public testing::TestWithParam<TextCase>
{
};

TEST_P(SocialPostText, FollowsTheServiceTable)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(c.post.text(c.service), c.expected);
}

const QString ellipsis = QString(QChar(0x2026));
// A thumbs-up with a skin tone (two code points, four UTF-16 units) and an
// "e" with a combining acute accent: each is one character.
const QString thumbs = u"\U0001F44D\U0001F3FD"_s;
const QString accented = u"e\u0301"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, SocialPostText,
    testing::Values(
        TextCase{"xVariantOnX", {.hook = u"Long"_s, .xVariant = u"short"_s}, u"X"_s, u"short"_s},
        TextCase{"xVariantOnLowerX", {.hook = u"Hi"_s, .xVariant = u"longer than hi"_s}, u"x"_s, u"longer than hi"_s},
        TextCase{"emptyXVariant", {.hook = u"Long"_s, .xVariant = u""_s}, u"x"_s, u"Long"_s},
        TextCase{"absentXVariant", {.hook = u"Long"_s}, u"twitter"_s, u"Long"_s},
        TextCase{"blankXVariantSentAsIs", {.hook = u"Long"_s, .xVariant = u"   "_s}, u"bluesky"_s, u"   "_s},
        TextCase{"threadsIgnoresXVariant", {.hook = u"Long"_s, .xVariant = u"s"_s}, u"threads"_s, u"Long"_s},
        TextCase{"linkedinIgnoresXVariant", {.hook = u"Long"_s, .xVariant = u"s"_s}, u"LinkedIn"_s, u"Long"_s},
        TextCase{"twitter281", {.body = repeated(u"a"_s, 281)}, u"twitter"_s, repeated(u"a"_s, 279) + ellipsis},
        TextCase{"twitter280", {.body = repeated(u"a"_s, 280)}, u"twitter"_s, repeated(u"a"_s, 280)},
        TextCase{"bluesky400", {.xVariant = repeated(u"b"_s, 400)}, u"bluesky"_s, repeated(u"b"_s, 299) + ellipsis},
        TextCase{"linkedin2500", {.body = repeated(u"c"_s, 2500)}, u"linkedin"_s, repeated(u"c"_s, 2500)},
        TextCase{"facebook2500", {.body = repeated(u"c"_s, 2500)}, u"facebook"_s, repeated(u"c"_s, 2500)},
        TextCase{"instagram2500", {.body = repeated(u"c"_s, 2500)}, u"instagram"_s, repeated(u"c"_s, 2199) + ellipsis},
        TextCase{"skinToneAtTheCut",
                 {.body = repeated(u"a"_s, 278) + thumbs + u"zz"_s},
                 u"x"_s,
                 repeated(u"a"_s, 278) + thumbs + ellipsis},
        TextCase{"skinToneFitsWhole", {.body = repeated(u"a"_s, 279) + thumbs}, u"x"_s, repeated(u"a"_s, 279) + thumbs},
        TextCase{"combiningAccentAtTheCut",
                 {.body = repeated(u"a"_s, 278) + accented + u"zz"_s},
                 u"x"_s,
                 repeated(u"a"_s, 278) + accented + ellipsis}),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST(PostChannels, ServiceTable)
{
    struct Row
    {
        QString service;
        qint64 limit;
        bool shortForm, text, image;
        std::optional<qint64> guidance;
    };
    const Row rows[] = {
        {u"twitter"_s, 280, true, true, true, {}},    {u"X"_s, 280, true, true, true, {}},
        {u"bluesky"_s, 300, true, true, true, {}},    {u"mastodon"_s, 500, true, true, true, {}},
        {u"threads"_s, 500, false, true, true, {}},   {u"LinkedIn"_s, 3000, false, true, true, 1300},
        {u"facebook"_s, 3000, false, true, true, {}}, {u"instagram"_s, 2200, false, false, true, {}},
        {u"tiktok"_s, 3000, false, false, false, {}}, {u""_s, 3000, false, false, false, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(qPrintable(row.service));
        EXPECT_EQ(SocialPost::charLimit(row.service), row.limit);
        EXPECT_EQ(SocialPost::isShortForm(row.service), row.shortForm);
        EXPECT_EQ(SocialPost::guidance(row.service), row.guidance);
        EXPECT_TRUE(PostChannels::accepts(row.service, PostChannels::Kind::reel));
        EXPECT_EQ(PostChannels::accepts(row.service, PostChannels::Kind::text), row.text);
        EXPECT_EQ(PostChannels::accepts(row.service, PostChannels::Kind::image), row.image);
    }
}

TEST(PostChannels, Targets)
{
    const QList<PostChannels::Channel> channels{
        {u"a"_s, u"linkedin"_s}, {u"i"_s, u"Instagram"_s}, {u"t"_s, u"tiktok"_s}, {u"b"_s, u"twitter"_s}};
    SocialPost post{.id = u"p"_s};
    EXPECT_EQ(PostChannels::kind(post), PostChannels::Kind::text);
    EXPECT_EQ(PostChannels::targets(post, channels), (QStringList{u"a"_s, u"b"_s}));
    post.channels = QStringList{u"b"_s, u"a"_s, u"gone"_s};
    EXPECT_EQ(PostChannels::targets(post, channels), (QStringList{u"a"_s, u"b"_s}));
    post.channels = QStringList{u"a"_s};
    EXPECT_EQ(PostChannels::targets(post, channels), QStringList{u"a"_s});
    post.channels = QStringList{};
    EXPECT_EQ(PostChannels::targets(post, channels), QStringList{});

    SocialPost image{.id = u"p"_s, .image = u""_s};
    EXPECT_EQ(PostChannels::targets(image, channels), (QStringList{u"a"_s, u"b"_s})) << "an empty image is none";
    image.image = u"p-quote.png"_s;
    EXPECT_EQ(PostChannels::kind(image), PostChannels::Kind::image);
    EXPECT_EQ(PostChannels::targets(image, channels), (QStringList{u"a"_s, u"i"_s, u"b"_s}));
}

TEST(SocialPost, KindLabels)
{
    QStringList labels;
    for (SocialPost::Kind kind : SocialPost::allKinds())
        labels.append(SocialPost::label(kind));
    EXPECT_EQ(labels, (QStringList{u"Story"_s, u"Opinion"_s, u"List"_s, u"Myth vs fact"_s, u"How-to"_s}));
}

TEST(PostsFile, EncodesSortedKeysWithoutAbsentFields)
{
    const PostsFile file{.version = 2,
                         .stem = u"s"_s,
                         .posts = {SocialPost{.id = u"p1"_s,
                                              .type = SocialPost::Kind::HowTo,
                                              .hook = u"H"_s,
                                              .cta = u"C"_s,
                                              .sourceSentences = QList<qint64>{3, 4},
                                              .faceTime = 1.5,
                                              .status = SocialPost::Status::Rejected,
                                              .channels = QStringList{u"c"_s}},
                                   SocialPost{.id = u"p0"_s}}};
    const std::optional<QByteArray> bytes = file.encoded();
    ASSERT_TRUE(bytes);
    const QByteArray expected = R"({
  "posts" : [
    {
      "body" : "",
      "channels" : [
        "c"
      ],
      "cta" : "C",
      "faceTime" : 1.5,
      "hook" : "H",
      "id" : "p1",
      "sourceSentences" : [
        3,
        4
      ],
      "status" : "rejected",
      "type" : "how_to"
    },
    {
      "body" : "",
      "hook" : "",
      "id" : "p0",
      "status" : "proposed",
      "type" : "opinion"
    }
  ],
  "stem" : "s",
  "version" : 2
})";
    EXPECT_EQ(bytes->trimmed(), expected);
    EXPECT_EQ(PostsFile::decode(*bytes), file);
}

TEST(PostsFile, RewriteDropsUnknownKeysAndTypes)
{
    const std::optional<PostsFile> file = PostsFile::decode(
        R"({"version": 2, "stem": "s", "extra": 1, "posts": [{"id": "p", "type": "Story", "x": 2}]})");
    ASSERT_TRUE(file);
    const QByteArray bytes = file->encoded().value();
    EXPECT_FALSE(bytes.contains("extra"));
    EXPECT_FALSE(bytes.contains("\"x\""));
    EXPECT_TRUE(bytes.contains(R"("type" : "opinion")"));
    EXPECT_TRUE(bytes.contains(R"("version" : 2)"));
}

TEST(PostsFile, NonFiniteFaceTimeDoesNotEncode)
{
    const PostsFile file{.stem = u"s"_s,
                         .posts = {SocialPost{.id = u"p"_s, .faceTime = std::numeric_limits<double>::infinity()}}};
    EXPECT_FALSE(file.encoded());
}

} // namespace
