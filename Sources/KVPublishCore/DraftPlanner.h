#pragma once

#include "PostingSchedule.h"
#include "RemotePost.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// One Buffer channel as the draft planners see it.
struct DraftChannel
{
    QString id{};
    std::optional<PostingSchedule> schedule{}; // absent when Buffer gave none
    QList<QDateTime> scheduled{};              // due times already taken, past ones included
    qint64 perDay = 0;                         // most posts per calendar day; below 1 counts as 1
    qint64 queueLimit = 0;                     // most posts due after now
};

// One planned draft.
struct ScheduleAssignment
{
    QString reelKey{}; // ledger key of a reel or a post
    QString channelID{};
    QDateTime dueAt{};

    bool operator==(const ScheduleAssignment &) const = default;
};

// The result of one planning run.
struct DraftPlan
{
    QList<ScheduleAssignment> assignments{}; // channel by channel, ascending time within one
    QStringList unreadable{};                // channels with drafts but no usable schedule
    QSet<QString> limitReached{};            // channels whose queue limit stopped waiting drafts
    QMap<QString, QStringList> unplaced{};   // channel → keys left without a time, in input order

    bool operator==(const DraftPlan &) const = default;
};

// Places Buffer drafts at the free posting times of their channels. Pure: the
// present comes in as an argument.
namespace DraftPlanner {

// Two posts of one channel less than this many seconds apart share a slot.
inline constexpr double slotWindow = 1800;

// A draft waiting on Buffer and the channels it waits on.
struct Draft
{
    QString key{};
    QStringList channels{};
};

// Queued posts of one channel that share a slot, earliest first.
struct Collision
{
    QString channelID{};
    QDateTime dueAt{}; // of the group's first post
    QStringList postIDs{};

    bool operator==(const Collision &) const = default;
};

// True when `candidate` can take one more post: no taken time lies less than
// the slot window away, and fewer than max(perDay, 1) taken times fall on its
// calendar day in `timeZone`.
bool isFree(const QDateTime &candidate, const QList<QDateTime> &taken, qint64 perDay, const QTimeZone &timeZone);

// Every draft on each of its channels at the earliest free posting time from
// the later of `earliest` and `now` up to `horizon`, within each channel's
// per-day count and queue limit.
DraftPlan plan(const QDateTime &now, const QDateTime &earliest, const QDateTime &horizon,
               const QList<DraftChannel> &channels, const QList<Draft> &drafts);

// Reels and text or image posts together: in every posting time a reel first,
// then a post; reels count against each channel's `perDay`, posts against
// `postsPerDay`. `postTaken` holds, per channel, the due times of its
// already scheduled posts, which the reels' day counts leave out.
DraftPlan planMixed(const QDateTime &now, const QDateTime &earliest, const QDateTime &horizon,
                    const QList<DraftChannel> &channels, const QList<Draft> &drafts, qint64 postsPerDay,
                    const QMap<QString, QList<QDateTime>> &postTaken);

// Queued posts with a due time that share a slot on one channel; a group's
// window is anchored at its first post. Sorted by due time, then channel id.
QList<Collision> collisions(const QList<Reconciler::RemotePost> &posts);

} // namespace DraftPlanner
