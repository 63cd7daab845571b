#include "DraftPlanner.h"

#include "PostKey.h"
#include "Saturating.h"
#include "WallClock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 msPerSecond = 1000;

bool withinSlot(const QDateTime &a, const QDateTime &b)
{
    return std::abs(a.msecsTo(b)) < DraftPlanner::slotWindow * msPerSecond;
}

bool slotTaken(const QDateTime &candidate, const QList<QDateTime> &taken)
{
    return std::any_of(taken.cbegin(), taken.cend(), [&](const QDateTime &t) { return withinSlot(candidate, t); });
}

// Whether `day` still has room under a per-day limit (below 1 counts as 1).
bool dayHasRoom(const QDateTime &candidate, const QList<QDateTime> &day, qint64 perDay, const QTimeZone &zone)
{
    const QDate date = WallClock::localDate(candidate, zone);
    const qint64 count = std::count_if(day.cbegin(), day.cend(),
                                       [&](const QDateTime &t) { return WallClock::localDate(t, zone) == date; });
    return count < std::max<qint64>(perDay, 1);
}

// The queue room left on a channel: its limit minus the posts due after now.
qint64 capacityOf(const DraftChannel &channel, const QDateTime &now)
{
    const qint64 future = std::count_if(channel.scheduled.cbegin(), channel.scheduled.cend(),
                                        [&](const QDateTime &t) { return t > now; });
    return saturatingSubtract(channel.queueLimit, future);
}

QStringList keysFor(const QList<DraftPlanner::Draft> &drafts, const QString &channelID)
{
    QStringList keys;
    for (const DraftPlanner::Draft &draft : drafts)
        if (draft.channels.contains(channelID))
            keys.append(draft.key);
    return keys;
}

bool hasUsableSchedule(const DraftChannel &channel)
{
    return channel.schedule && !channel.schedule->isEmpty();
}

} // namespace

namespace DraftPlanner {

bool isFree(const QDateTime &candidate, const QList<QDateTime> &taken, qint64 perDay, const QTimeZone &timeZone)
{
    return !slotTaken(candidate, taken) && dayHasRoom(candidate, taken, perDay, timeZone);
}

DraftPlan plan(const QDateTime &now, const QDateTime &earliest, const QDateTime &horizon,
               const QList<DraftChannel> &channels, const QList<Draft> &drafts)
{
    DraftPlan result;
    const QDateTime start = std::max(earliest, now);
    for (const DraftChannel &channel : channels) {
        QStringList keys = keysFor(drafts, channel.id);
        if (keys.isEmpty())
            continue;
        if (!hasUsableSchedule(channel)) {
            result.unreadable.append(channel.id);
            continue;
        }
        const QTimeZone &zone = channel.schedule->timeZone;
        qint64 capacity = capacityOf(channel, now);
        QList<QDateTime> taken = channel.scheduled;
        for (const QDateTime &slot : channel.schedule->slots(start, horizon)) {
            if (keys.isEmpty())
                break;
            if (capacity < 1) {
                result.limitReached.insert(channel.id);
                break;
            }
            if (!isFree(slot, taken, channel.perDay, zone))
                continue;
            result.assignments.append({keys.takeFirst(), channel.id, slot});
            taken.append(slot);
            --capacity;
        }
        if (!keys.isEmpty()) {
            if (capacity < 1)
                result.limitReached.insert(channel.id);
            result.unplaced.insert(channel.id, keys);
        }
    }
    return result;
}

DraftPlan planMixed(const QDateTime &now, const QDateTime &earliest, const QDateTime &horizon,
                    const QList<DraftChannel> &channels, const QList<Draft> &drafts, qint64 postsPerDay,
                    const QMap<QString, QList<QDateTime>> &postTaken)
{
    QList<Draft> reels;
    QList<Draft> posts;
    for (const Draft &draft : drafts)
        (PostKey::isPost(draft.key) ? posts : reels).append(draft);

    DraftPlan result;
    const QDateTime start = std::max(earliest, now);
    for (const DraftChannel &channel : channels) {
        QStringList reelKeys = keysFor(reels, channel.id);
        QStringList postKeys = keysFor(posts, channel.id);
        if (reelKeys.isEmpty() && postKeys.isEmpty())
            continue;
        if (!hasUsableSchedule(channel)) {
            result.unreadable.append(channel.id);
            continue;
        }
        const QTimeZone &zone = channel.schedule->timeZone;
        const QList<QDateTime> postTimes = postTaken.value(channel.id);

        QList<QDateTime> taken = channel.scheduled;
        QList<QDateTime> reelDays;
        for (const QDateTime &t : channel.scheduled) {
            const bool isPostTime = std::any_of(postTimes.cbegin(), postTimes.cend(), [&](const QDateTime &p) {
                return std::abs(t.msecsTo(p)) < msPerSecond;
            });
            if (!isPostTime)
                reelDays.append(t);
        }
        QList<QDateTime> postDays = postTimes;
        qint64 capacity = capacityOf(channel, now);

        for (const QDateTime &slot : channel.schedule->slots(start, horizon)) {
            if (reelKeys.isEmpty() && postKeys.isEmpty())
                break;
            if (capacity < 1) {
                result.limitReached.insert(channel.id);
                break;
            }
            if (slotTaken(slot, taken))
                continue;
            if (!reelKeys.isEmpty() && dayHasRoom(slot, reelDays, channel.perDay, zone)) {
                result.assignments.append({reelKeys.takeFirst(), channel.id, slot});
                reelDays.append(slot);
            } else if (!postKeys.isEmpty() && dayHasRoom(slot, postDays, postsPerDay, zone)) {
                result.assignments.append({postKeys.takeFirst(), channel.id, slot});
                postDays.append(slot);
            } else {
                continue;
            }
            taken.append(slot);
            --capacity;
        }
        const QStringList leftovers = reelKeys + postKeys;
        if (!leftovers.isEmpty()) {
            if (capacity < 1)
                result.limitReached.insert(channel.id);
            result.unplaced.insert(channel.id, leftovers);
        }
    }
    return result;
}

QList<Collision> collisions(const QList<Reconciler::RemotePost> &posts)
{
    QStringList channelOrder;
    QHash<QString, QList<Reconciler::RemotePost>> byChannel;
    for (const Reconciler::RemotePost &post : posts) {
        if (!post.isQueued() || !post.dueAt)
            continue;
        if (!byChannel.contains(post.channelID))
            channelOrder.append(post.channelID);
        byChannel[post.channelID].append(post);
    }

    QList<Collision> found;
    for (const QString &channelID : channelOrder) {
        QList<Reconciler::RemotePost> queue = byChannel.value(channelID);
        std::stable_sort(queue.begin(), queue.end(), [](const auto &a, const auto &b) { return *a.dueAt < *b.dueAt; });
        Collision open;
        const auto closeGroup = [&] {
            if (open.postIDs.size() >= 2)
                found.append(open);
        };
        for (const Reconciler::RemotePost &post : queue) {
            if (!open.postIDs.isEmpty() && withinSlot(open.dueAt, *post.dueAt)) {
                open.postIDs.append(post.id);
                continue;
            }
            closeGroup();
            open = Collision{channelID, *post.dueAt, {post.id}};
        }
        closeGroup();
    }
    std::stable_sort(found.begin(), found.end(), [](const Collision &a, const Collision &b) {
        if (a.dueAt != b.dueAt)
            return a.dueAt < b.dueAt;
        return a.channelID < b.channelID;
    });
    return found;
}

} // namespace DraftPlanner
