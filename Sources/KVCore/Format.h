#pragma once

#include <QDateTime>
#include <QString>

// The display formatters every screen shares, so that a length or a start
// time reads the same everywhere. Dates use the current locale and are shown
// in the local time zone.
namespace Format {

// The time of day in the locale's short style ("14:05", "2:05 PM").
QString time(const QDateTime &moment);

// The calendar date in the locale's long style.
QString longDate(const QDateTime &moment);

// "m:ss" under an hour, "h:mm:ss" from an hour on; seconds rounded half away
// from zero. Negative lengths show with a leading "-"; a length that is not
// finite shows as "--:--".
QString clock(double seconds);

// "45 s", "12 min", "1 h 05 min"; seconds rounded half away from zero.
// A length that is not finite shows as "--".
QString minutes(double seconds);

// A file size in decimal units, as a file browser shows it: "Zero KB",
// "1 KB" (anything under a kilobyte but zero), "532 KB", "12.3 MB",
// "1.25 GB". Only KB, MB and GB; KB whole, MB with one decimal, GB with two,
// trailing zeros dropped; a point whatever the locale.
QString fileSize(qint64 bytes);

} // namespace Format
