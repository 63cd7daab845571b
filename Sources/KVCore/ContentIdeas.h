#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One recording's reels and posts grouped into ideas: an idea per reel with
// the posts written from its clip, and an idea per post that belongs to no
// reel; plus the counts of the filter chips and the short "ready" lines.
namespace ContentIdeas {

enum class Filter { All, Reels, Posts };
inline constexpr Filter allFilters[] = {Filter::All, Filter::Reels, Filter::Posts};
QString rawValue(Filter filter);
QString label(Filter filter);
bool showsReels(Filter filter);
bool showsPosts(Filter filter);

enum class Kind { Reel, TextPost, ImagePost };
QString rawValue(Kind kind);
QString label(Kind kind);

struct Reel
{
    QString id{};
    QString title{};
    bool rendered = false;

    bool operator==(const Reel &) const = default;
};

struct Post
{
    QString id{};
    QString hook{};
    std::optional<QString> sourceClip{};
    bool imageSuggested = false;
    bool hasImage = false;
    bool rejected = false;

    bool operator==(const Post &) const = default;

    Kind kind() const { return imageSuggested || hasImage ? Kind::ImagePost : Kind::TextPost; }
    bool ready() const { return kind() == Kind::TextPost || hasImage; }
};

struct Idea
{
    QString id{};
    QString title{};
    std::optional<Reel> reel{};
    QList<Post> posts{};

    bool operator==(const Idea &) const = default;

    bool isLinked() const { return reel.has_value() && !posts.isEmpty(); }
};

// Reel ideas in reel order (linked posts, rejected ones last), then the
// stand-alone posts in post order; the filter strips reels or posts and
// drops ideas left empty. Post links compare clip ids exactly.
QList<Idea> ideas(const QList<Reel> &reels, const QList<Post> &posts, Filter filter);

// Counts of the given lists, linked and rejected posts included.
QMap<Filter, int> counts(const QList<Reel> &reels, const QList<Post> &posts);

// "2 reels, 1 post ready"; none when neither number is positive.
std::optional<QString> readyLine(int reels, int posts);

// "1 piece ready", "0 pieces ready".
QString piecesLine(int pieces);

} // namespace ContentIdeas
