#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <utility>

// A Buffer channel's weekly posting times: wall-clock texts per weekday
// (1 = Sunday … 7 = Saturday) in the channel's own time zone. Never stored;
// rebuilt from every read of Buffer's channel data.
struct PostingSchedule
{
    QTimeZone timeZone{};
    QMap<int, QStringList> times{}; // texts as Buffer sent them, in its order

    bool operator==(const PostingSchedule &) const = default;

    // True when no list holds a text that DayPlan::hhmm reads.
    bool isEmpty() const;

    // Lower-case English day name → weekday number, Sunday first.
    static const QList<std::pair<QString, int>> &weekdays();

    // Buffer's "postingSchedule" value (an array of {"day", "times",
    // "paused"} objects) in the zone of `timeZone`. Nothing when the value is
    // absent or not an array of objects, the zone is unknown, or no active
    // day holds a readable time; malformed entries are skipped.
    static std::optional<PostingSchedule> parse(const QJsonValue &value, const std::optional<QString> &timeZone);

    // The posting instants after `from` and not after `to`, ascending,
    // without duplicates.
    QList<QDateTime> slots(const QDateTime &from, const QDateTime &to) const;
};
