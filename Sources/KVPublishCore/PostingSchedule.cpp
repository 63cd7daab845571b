#include "PostingSchedule.h"

#include "DayPlan.h"
#include "Graphemes.h"
#include "WallClock.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

// The weekday of a day text: an exact full name, else the first name (Sunday
// first) that begins with the text's first three characters, so "s" reads as
// Sunday and "t" as Tuesday.
std::optional<int> weekdayOf(const QString &dayText)
{
    const QString lower = dayText.toLower();
    const auto &table = PostingSchedule::weekdays();
    for (const auto &[name, number] : table)
        if (name == lower)
            return number;
    const QString prefix = KVSupport::Graphemes::left(lower, 3);
    for (const auto &[name, number] : table)
        if (name.startsWith(prefix))
            return number;
    return std::nullopt;
}

} // namespace

bool PostingSchedule::isEmpty() const
{
    for (const QStringList &list : times)
        for (const QString &text : list)
            if (DayPlan::hhmm(text))
                return false;
    return true;
}

const QList<std::pair<QString, int>> &PostingSchedule::weekdays()
{
    static const QList<std::pair<QString, int>> table{{QStringLiteral("sunday"), 1},   {QStringLiteral("monday"), 2},
                                                      {QStringLiteral("tuesday"), 3},  {QStringLiteral("wednesday"), 4},
                                                      {QStringLiteral("thursday"), 5}, {QStringLiteral("friday"), 6},
                                                      {QStringLiteral("saturday"), 7}};
    return table;
}

std::optional<PostingSchedule> PostingSchedule::parse(const QJsonValue &value, const std::optional<QString> &timeZone)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray entries = value.toArray();
    if (!std::all_of(entries.begin(), entries.end(), [](const QJsonValue &entry) { return entry.isObject(); }))
        return std::nullopt;
    const std::optional<QTimeZone> zone = timeZone ? WallClock::zone(*timeZone) : std::nullopt;
    if (!zone)
        return std::nullopt;

    PostingSchedule schedule{*zone, {}};
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        const QJsonValue day = object.value(u"day");
        if (!day.isString())
            continue;
        const std::optional<int> weekday = weekdayOf(day.toString());
        if (!weekday)
            continue;
        const QJsonValue paused = object.value(u"paused");
        if (paused.isBool() && paused.toBool())
            continue;
        const QStringList readable = DayPlan::readableTimes(object.value(u"times"));
        if (readable.isEmpty())
            continue;
        schedule.times[*weekday].append(readable);
    }
    if (schedule.isEmpty())
        return std::nullopt;
    return schedule;
}

QList<QDateTime> PostingSchedule::slots(const QDateTime &from, const QDateTime &to) const
{
    QList<QDateTime> found;
    if (!from.isValid() || !to.isValid() || !timeZone.isValid())
        return found;
    QDate day = WallClock::localDate(from, timeZone);
    while (day.isValid()) {
        // A date that the zone skips entirely has no start and no times.
        if (const std::optional<QDateTime> start = WallClock::startOfDay(day, timeZone)) {
            if (*start > to)
                break;
            for (const QString &text : times.value(WallClock::weekday(day))) {
                const std::optional<DayPlan::HourMinute> time = DayPlan::hhmm(text);
                if (!time)
                    continue;
                const std::optional<QDateTime> candidate =
                    WallClock::instant(day, QTime(time->hour, time->minute), timeZone);
                if (candidate && *candidate > from && *candidate <= to)
                    found.append(*candidate);
            }
        }
        day = day.addDays(1);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}
