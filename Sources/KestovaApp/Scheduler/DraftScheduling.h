#pragma once

#include "Scheduler/SchedulerEnv.h"

#include "DraftPlanner.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>

// Places the Buffer drafts the scheduler pass created at real posting times:
// `preview` plans every waiting draft into its channels' free posting times
// and explains what found no time; `confirm` checks each planned draft again
// against the ledger, the clock and Buffer's queue, then schedules it.
// Blocking, straight-line code over the environment's Buffer services: run
// both on a worker. Neither fails: every problem becomes a sentence of the
// result.
namespace DraftScheduling {

// One planned draft as the schedule sheet lists it.
struct Row
{
    ScheduleAssignment assignment{};
    QString title{};
    QString channelName{}; // the channel's name, or its id when it has none

    // "<key>|<channel id>": stable across plans.
    QString id() const { return assignment.reelKey + u'|' + assignment.channelID; }
    bool operator==(const Row &) const = default;
};

struct Preview
{
    DraftPlan plan{};
    QList<Row> rows{}; // one per assignment, in plan order
    QStringList notes{};
    QStringList collisions{}; // Buffer posts already sharing a slot
    bool blocked = false;     // planning was not attempted

    bool operator==(const Preview &) const = default;
};

struct Outcome
{
    qint64 scheduled = 0;
    QStringList lines{}; // one per decision, in order
};

using Clock = std::function<QDateTime()>;

inline const QString lockedLine = QStringLiteral("Another Buffer sync is running. Try again in a minute.");

// A date as the locale writes weekday, day, month, hours and minutes, in
// `zone`.
QString shortDate(const QDateTime &date, const QTimeZone &zone);

Preview preview(const SchedulerEnv &env);

// Every time test reads `clock` at the moment of the test. Holds
// scheduler.lock for the whole run; when another holder has it the outcome
// is only `lockedLine`.
Outcome confirm(
    const SchedulerEnv &env, const QList<ScheduleAssignment> &assignments,
    const Clock &clock = [] { return QDateTime::currentDateTimeUtc(); });

} // namespace DraftScheduling
