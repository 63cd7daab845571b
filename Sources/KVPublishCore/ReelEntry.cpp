#include "ReelEntry.h"

#include <algorithm>

QString reviewStateText(ReviewState state)
{
    switch (state) {
    case ReviewState::pending:
        return QStringLiteral("pending");
    case ReviewState::approved:
        return QStringLiteral("approved");
    case ReviewState::rejected:
        return QStringLiteral("rejected");
    }
    return {};
}

std::optional<ReviewState> reviewStateFromText(const QString &text)
{
    for (const ReviewState state : {ReviewState::pending, ReviewState::approved, ReviewState::rejected}) {
        if (text == reviewStateText(state))
            return state;
    }
    return std::nullopt;
}

bool ReelEntry::hasLivePosts() const
{
    return std::any_of(posts.cbegin(), posts.cend(), [](const ChannelPost &post) { return post.isLive(); });
}

bool ReelEntry::hasFailedPost() const
{
    return std::any_of(posts.cbegin(), posts.cend(), [](const ChannelPost &post) { return !post.isLive(); });
}

QStringList ReelEntry::targets(const QStringList &wanted) const
{
    if (!channels)
        return wanted;
    QStringList result;
    for (const QString &channel : wanted) {
        if (channels->contains(channel))
            result.append(channel);
    }
    return result;
}
