#include "SlotPlanner.h"

#include "PostingSchedule.h"
#include "Saturating.h"
#include "WallClock.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace SlotPlanner {

QList<QDateTime> slots(const DayPlan &plan, const QTimeZone &timeZone, const QDateTime &from, const QDateTime &to)
{
    // A day plan is a weekly schedule with one time per weekday; one walk
    // over local dates serves both.
    PostingSchedule schedule{timeZone, {}};
    for (auto entry = plan.hours.cbegin(); entry != plan.hours.cend(); ++entry)
        schedule.times.insert(entry.key(), {entry.value()});
    return schedule.slots(from, to);
}

PlanResult plan(const QDateTime & /*now*/, const QDateTime &earliest, const QDateTime &horizon,
                const QTimeZone &timeZone, const QList<ChannelPlan> &channels,
                const QMap<QString, QList<QDateTime>> &queued, const QMap<QString, qint64> &queuedCount,
                const QList<Waiting> &waiting)
{
    PlanResult result;
    for (const ChannelPlan &channel : channels) {
        QList<QDateTime> taken = queued.value(channel.id);
        const auto latest = std::max_element(taken.cbegin(), taken.cend());
        const std::optional<QDateTime> latestQueued =
            latest == taken.cend() ? std::nullopt : std::optional<QDateTime>(*latest);
        qint64 free = std::max<qint64>(saturatingSubtract(channel.queueLimit, queuedCount.value(channel.id, 0)), 0);

        QStringList keys;
        for (const Waiting &draft : waiting)
            if (draft.channels.contains(channel.id))
                keys.append(draft.key);

        QList<QDateTime> empty;
        for (const QDateTime &s : slots(channel.plan, timeZone, earliest, horizon)) {
            const QDate date = WallClock::localDate(s, timeZone);
            const bool blocked = std::any_of(taken.cbegin(), taken.cend(), [&](const QDateTime &t) {
                return std::abs(t.msecsTo(s)) < occupyWindow * 1000 || WallClock::localDate(t, timeZone) == date;
            });
            if (blocked)
                continue;
            if (keys.isEmpty()) {
                empty.append(s);
            } else if (free < 1) {
                result.limitReached.insert(channel.id);
                empty.append(s);
            } else {
                --free;
                taken.append(s);
                result.assignments.append({keys.takeFirst(), channel.id, s, latestQueued && s < *latestQueued});
            }
        }
        result.emptySlots.insert(channel.id, empty);
    }
    return result;
}

} // namespace SlotPlanner
