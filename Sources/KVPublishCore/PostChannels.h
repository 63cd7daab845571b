#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct SocialPost;

// Which Buffer services take reels, text posts and image posts, with each
// service's text rules. Every service-dependent rule reads this one table.
namespace PostChannels {

enum class Kind { reel, text, image };

// One row of the service table.
struct Service
{
    qint64 charLimit = 3000;
    bool shortForm = false; // uses a post's short variant
    bool text = false;
    bool image = false;
    std::optional<qint64> guidance{};
};

// The row of a service name (lower-cased first); names not in the table
// take reels only, with a limit of 3000.
Service service(const QString &name);

bool accepts(const QString &service, Kind kind);

// image when the post has a picture, else text; never reel.
Kind kind(const SocialPost &post);

struct Channel
{
    QString id;
    QString service;
};

// The ids of the channels that take the post's kind, in the given order,
// narrowed to the post's own channel choice when it has one (an empty
// choice gives no target).
QStringList targets(const SocialPost &post, const QList<Channel> &channels);

} // namespace PostChannels
