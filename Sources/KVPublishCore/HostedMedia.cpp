#include "HostedMedia.h"

#include <QSet>

namespace HostedMedia {

QStringList releasable(const ReelLedger &ledger)
{
    QSet<QString> inUse;
    for (const ReelEntry &entry : ledger.reels)
        for (const ChannelPost &post : entry.posts)
            if (post.videoURL &&
                (post.status == ChannelPost::Status::draft || post.status == ChannelPost::Status::scheduled))
                inUse.insert(*post.videoURL);
    QStringList result;
    for (const ReelEntry &entry : ledger.reels)
        for (const ChannelPost &post : entry.posts)
            if (post.status == ChannelPost::Status::posted && post.videoURL && post.videoReleased != true &&
                !inUse.contains(*post.videoURL) && !result.contains(*post.videoURL))
                result.append(*post.videoURL);
    return result;
}

bool markReleased(ReelLedger &ledger, const QString &url)
{
    bool changed = false;
    for (ReelEntry &entry : ledger.reels)
        for (ChannelPost &post : entry.posts)
            if (post.status == ChannelPost::Status::posted && post.videoURL == url && post.videoReleased != true) {
                post.videoReleased = true;
                changed = true;
            }
    return changed;
}

} // namespace HostedMedia
