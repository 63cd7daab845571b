#include "ContentIdeas.h"

#include <QSet>

namespace ContentIdeas {

QString rawValue(Filter filter)
{
    switch (filter) {
    case Filter::All:
        return QStringLiteral("all");
    case Filter::Reels:
        return QStringLiteral("reels");
    case Filter::Posts:
        return QStringLiteral("posts");
    }
    return {};
}

QString label(Filter filter)
{
    switch (filter) {
    case Filter::All:
        return QStringLiteral("All");
    case Filter::Reels:
        return QStringLiteral("Reels");
    case Filter::Posts:
        return QStringLiteral("Posts");
    }
    return {};
}

bool showsReels(Filter filter)
{
    return filter != Filter::Posts;
}

bool showsPosts(Filter filter)
{
    return filter != Filter::Reels;
}

QString rawValue(Kind kind)
{
    switch (kind) {
    case Kind::Reel:
        return QStringLiteral("reel");
    case Kind::TextPost:
        return QStringLiteral("textPost");
    case Kind::ImagePost:
        return QStringLiteral("imagePost");
    }
    return {};
}

QString label(Kind kind)
{
    switch (kind) {
    case Kind::Reel:
        return QStringLiteral("Reel");
    case Kind::TextPost:
        return QStringLiteral("Text post");
    case Kind::ImagePost:
        return QStringLiteral("Image post");
    }
    return {};
}

QList<Idea> ideas(const QList<Reel> &reels, const QList<Post> &posts, Filter filter)
{
    QSet<QString> reelIDs;
    for (const Reel &reel : reels)
        reelIDs.insert(reel.id);

    QList<Idea> all;
    for (const Reel &reel : reels) {
        Idea idea{.id = reel.id, .title = reel.title, .reel = reel, .posts = {}};
        QList<Post> rejected;
        for (const Post &post : posts) {
            if (post.sourceClip != reel.id)
                continue;
            (post.rejected ? rejected : idea.posts).append(post);
        }
        idea.posts += rejected;
        all.append(idea);
    }
    for (const Post &post : posts) {
        if (post.sourceClip && reelIDs.contains(*post.sourceClip))
            continue;
        all.append(Idea{.id = post.id, .title = post.hook, .reel = std::nullopt, .posts = {post}});
    }

    QList<Idea> shown;
    for (Idea idea : all) {
        if (!showsReels(filter))
            idea.reel.reset();
        if (!showsPosts(filter))
            idea.posts.clear();
        if (idea.reel || !idea.posts.isEmpty())
            shown.append(idea);
    }
    return shown;
}

QMap<Filter, int> counts(const QList<Reel> &reels, const QList<Post> &posts)
{
    const int r = int(reels.size());
    const int p = int(posts.size());
    return {{Filter::All, r + p}, {Filter::Reels, r}, {Filter::Posts, p}};
}

namespace {

QString counted(int n, const QString &noun)
{
    return QString::number(n) + QLatin1Char(' ') + noun + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

std::optional<QString> readyLine(int reels, int posts)
{
    QStringList phrases;
    if (reels >= 1)
        phrases << counted(reels, QStringLiteral("reel"));
    if (posts >= 1)
        phrases << counted(posts, QStringLiteral("post"));
    if (phrases.isEmpty())
        return std::nullopt;
    return phrases.join(QStringLiteral(", ")) + QStringLiteral(" ready");
}

QString piecesLine(int pieces)
{
    return counted(pieces, QStringLiteral("piece")) + QStringLiteral(" ready");
}

} // namespace ContentIdeas
