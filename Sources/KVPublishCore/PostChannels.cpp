#include "PostChannels.h"

#include "SocialPost.h"

namespace PostChannels {

Service service(const QString &name)
{
    const QString lower = name.toLower();
    if (lower == u"twitter" || lower == u"x")
        return {.charLimit = 280, .shortForm = true, .text = true, .image = true};
    if (lower == u"bluesky")
        return {.charLimit = 300, .shortForm = true, .text = true, .image = true};
    if (lower == u"mastodon")
        return {.charLimit = 500, .shortForm = true, .text = true, .image = true};
    if (lower == u"threads")
        return {.charLimit = 500, .text = true, .image = true};
    if (lower == u"linkedin")
        return {.charLimit = 3000, .text = true, .image = true, .guidance = 1300};
    if (lower == u"facebook")
        return {.charLimit = 3000, .text = true, .image = true};
    if (lower == u"instagram")
        return {.charLimit = 2200, .image = true};
    return {};
}

bool accepts(const QString &name, Kind kind)
{
    const Service row = service(name);
    switch (kind) {
    case Kind::reel:
        return true;
    case Kind::text:
        return row.text;
    case Kind::image:
        break;
    }
    return row.image;
}

Kind kind(const SocialPost &post)
{
    return post.hasImage() ? Kind::image : Kind::text;
}

QStringList targets(const SocialPost &post, const QList<Channel> &channels)
{
    const Kind postKind = kind(post);
    QStringList ids;
    for (const Channel &channel : channels) {
        if (!accepts(channel.service, postKind))
            continue;
        if (post.channels && !post.channels->contains(channel.id))
            continue;
        ids.append(channel.id);
    }
    return ids;
}

} // namespace PostChannels
