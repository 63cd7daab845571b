#include "ContentIdeas.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace ContentIdeas;

Post post(const char *id, std::optional<QString> source = std::nullopt, bool rejected = false)
{
    return {.id = QString::fromLatin1(id),
            .hook = QStringLiteral("hook ") + QString::fromLatin1(id),
            .sourceClip = source,
            .rejected = rejected};
}

QStringList idsOf(const QList<Idea> &ideas)
{
    QStringList ids;
    for (const Idea &idea : ideas)
        ids << idea.id + QLatin1Char(':') + (idea.reel ? QStringLiteral("R") : QString()) +
                   QString::number(idea.posts.size());
    return ids;
}

TEST(ContentIdeas, GroupsPostsUnderTheirReels)
{
    const QList<Reel> reels{{QStringLiteral("A"), QStringLiteral("Alpha"), true},
                            {QStringLiteral("B"), QStringLiteral("Beta"), false}};
    const QList<Post> posts{post("p1", QStringLiteral("A"), true), post("p2", QStringLiteral("A")),
                            post("p3", QStringLiteral("Z")), post("p4", QStringLiteral("a")), post("p5")};

    const QList<Idea> all = ideas(reels, posts, Filter::All);
    EXPECT_EQ(idsOf(all), (QStringList{QStringLiteral("A:R2"), QStringLiteral("B:R0"), QStringLiteral("p3:1"),
                                       QStringLiteral("p4:1"), QStringLiteral("p5:1")}));
    EXPECT_EQ(all[0].posts[0].id, QStringLiteral("p2")) << "rejected posts last";
    EXPECT_TRUE(all[0].isLinked());
    EXPECT_EQ(all[2].title, QStringLiteral("hook p3"));

    EXPECT_EQ(idsOf(ideas(reels, posts, Filter::Reels)), (QStringList{QStringLiteral("A:R0"), QStringLiteral("B:R0")}));
    const QList<Idea> onlyPosts = ideas(reels, posts, Filter::Posts);
    EXPECT_EQ(idsOf(onlyPosts), (QStringList{QStringLiteral("A:2"), QStringLiteral("p3:1"), QStringLiteral("p4:1"),
                                             QStringLiteral("p5:1")}));
    EXPECT_EQ(onlyPosts[0].title, QStringLiteral("Alpha"));
    for (Filter filter : allFilters)
        EXPECT_TRUE(ideas({}, {}, filter).isEmpty());
}

TEST(ContentIdeas, CountsKindsAndLines)
{
    const QList<Reel> reels{{QStringLiteral("A")}, {QStringLiteral("B")}};
    const QList<Post> posts{post("p1", QStringLiteral("A")), post("p2", {}, true), post("p3")};
    EXPECT_EQ(counts(reels, posts), (QMap<Filter, int>{{Filter::All, 5}, {Filter::Reels, 2}, {Filter::Posts, 3}}));

    Post image = post("i");
    image.imageSuggested = true;
    EXPECT_EQ(image.kind(), Kind::ImagePost);
    EXPECT_FALSE(image.ready());
    image.hasImage = true;
    EXPECT_TRUE(image.ready());
    EXPECT_TRUE(post("t").ready());
    EXPECT_EQ(label(Kind::TextPost), QStringLiteral("Text post"));

    EXPECT_EQ(readyLine(1, 0), QStringLiteral("1 reel ready"));
    EXPECT_EQ(readyLine(2, 1), QStringLiteral("2 reels, 1 post ready"));
    EXPECT_EQ(readyLine(0, 3), QStringLiteral("3 posts ready"));
    EXPECT_EQ(readyLine(0, 0), std::nullopt);
    EXPECT_EQ(readyLine(-2, -1), std::nullopt);
    EXPECT_EQ(piecesLine(1), QStringLiteral("1 piece ready"));
    EXPECT_EQ(piecesLine(0), QStringLiteral("0 pieces ready"));
    EXPECT_EQ(piecesLine(12), QStringLiteral("12 pieces ready"));
}

} // namespace
