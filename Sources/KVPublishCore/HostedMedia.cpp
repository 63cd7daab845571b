#include "HostedMedia.h"

#include <QSet>

namespace HostedMedia {

namespace {

bool isPending(const ChannelPost &post)
{
    return post.status == ChannelPost::Status::draft || post.status == ChannelPost::Status::scheduled;
}

} // namespace

bool isCarried(const ReelLedger &ledger, const QString &url)
{
    for (const ReelEntry &entry : ledger.reels)
        for (const ChannelPost &post : entry.posts)
            if (isPending(post) && post.videoURL == url)
                return true;
    return false;
}

QStringList releasable(const ReelLedger &ledger)
{
    QSet<QString> inUse;
    for (const ReelEntry &entry : ledger.reels)
        for (const ChannelPost &post : entry.posts)
            if (post.videoURL && isPending(post))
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
