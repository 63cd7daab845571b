#include "SocialPost.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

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

} // namespace
