#pragma once

#include "DayPlan.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

// Places waiting drafts onto the posting times of day plans: one post per
// channel and local date, never within the occupy window of a queued post,
// within each channel's queue limit. Pure: the present comes in as an argument.
namespace SlotPlanner {

// A posting time closer than this many seconds to a post already queued or
// planned on the same channel is not used.
inline constexpr double occupyWindow = 1800;

struct ChannelPlan
{
    QString id{};
    DayPlan plan{};
    qint64 queueLimit = 0; // the most posts the channel's queue may hold
};

struct Assignment
{
    QString reelKey{};
    QString channelID{};
    QDateTime dueAt{};
    bool isHole = false; // due before the latest post already queued on the channel

    bool operator==(const Assignment &) const = default;
};

struct PlanResult
{
    QList<Assignment> assignments{};              // channel order, ascending time within one
    QMap<QString, QList<QDateTime>> emptySlots{}; // channel → usable times left without a draft
    QSet<QString> limitReached{};                 // channels whose limit left a draft without a time

    bool operator==(const PlanResult &) const = default;
};

// A draft waiting for a posting time and the channels it goes to.
struct Waiting
{
    QString key{};
    QStringList channels{};
};

// The plan's posting instants in `timeZone` after `from` and not after `to`,
// ascending, at most one per local date.
QList<QDateTime> slots(const DayPlan &plan, const QTimeZone &timeZone, const QDateTime &from, const QDateTime &to);

// The waiting drafts on the usable posting times after `earliest` and not
// after `horizon`. `now` does not move the window. `queued` holds each
// channel's due times already queued, `queuedCount` the posts that count
// against its queue limit (a missing id means none).
PlanResult plan(const QDateTime &now, const QDateTime &earliest, const QDateTime &horizon, const QTimeZone &timeZone,
                const QList<ChannelPlan> &channels, const QMap<QString, QList<QDateTime>> &queued,
                const QMap<QString, qint64> &queuedCount, const QList<Waiting> &waiting);

} // namespace SlotPlanner
