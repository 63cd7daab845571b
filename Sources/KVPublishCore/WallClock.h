#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <optional>

// Wall-clock times of a time zone turned into instants, the one conversion the
// planners use. It works from the zone's offsets and transitions in the system
// time-zone database, so a time skipped or repeated by a clock change lands on
// a defined instant (QDateTime's own zone constructor makes a skipped time
// invalid and picks the later of a repeated one).
namespace WallClock {

// The zone of a time-zone identifier read from outside data, or nothing when
// the database holds no such zone. Only identifiers of the database's own form
// are opened (letters, digits, "/", "_", "+" and "-" in non-empty parts), so
// an identifier never names a file outside the zone folder.
std::optional<QTimeZone> zone(const QString &id);

// The instant of a local date and time of day in `zone`: a time that occurs
// once gives that instant, one that occurs twice (clocks moved back) the
// earlier, one that the clocks skip the instant they jump at. Nothing for a
// date that the zone skips as a whole, or for invalid arguments.
std::optional<QDateTime> instant(QDate date, QTime time, const QTimeZone &zone);

// The first instant of a local date in `zone`; nothing when the zone skips the
// date as a whole.
std::optional<QDateTime> startOfDay(QDate date, const QTimeZone &zone);

// The local date of an instant in `zone`.
QDate localDate(const QDateTime &moment, const QTimeZone &zone);

// The Gregorian weekday number of a date: 1 = Sunday … 7 = Saturday.
int weekday(QDate date);

} // namespace WallClock
