#include "Format.h"

#include "ByteCount.h"

#include "DateSkeleton.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace Format {

namespace {

// Seconds rounded half away from zero, or none when they have no whole
// number of seconds that fits an integer.
std::optional<qint64> wholeSeconds(double seconds)
{
    const double rounded = std::round(seconds);
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.0e18)
        return std::nullopt;
    return qint64(rounded);
}

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString time(const QDateTime &moment)
{
    const QLocale locale;
    // The C locale has no time pattern of its own (its short one shows the
    // seconds): it reads as the POSIX English locale does, "HH:mm".
    if (locale.language() == QLocale::C)
        return moment.toLocalTime().time().toString(QStringLiteral("HH:mm"));
    return locale.toString(moment.toLocalTime().time(), QLocale::ShortFormat);
}

QString longDate(const QDateTime &moment)
{
    // The long date style without a weekday ("1 March 2025", "March 1, 2025"),
    // which QLocale's long format would add.
    return DateSkeleton::format(moment, QStringLiteral("yMMMMd"));
}

QString clock(double seconds)
{
    const std::optional<qint64> whole = wholeSeconds(seconds);
    if (!whole)
        return QStringLiteral("--:--");
    if (*whole < 0)
        return u'-' + clock(-double(*whole));
    const qint64 s = *whole;
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(twoDigits(s % 3600 / 60), twoDigits(s % 60));
    return QStringLiteral("%1:%2").arg(s / 60).arg(twoDigits(s % 60));
}

QString minutes(double seconds)
{
    const std::optional<qint64> whole = wholeSeconds(seconds);
    if (!whole)
        return QStringLiteral("--");
    const qint64 s = *whole;
    if (s <= 59)
        return QStringLiteral("%1 s").arg(s);
    if (s <= 3599)
        return QStringLiteral("%1 min").arg(s / 60);
    return QStringLiteral("%1 h %2 min").arg(s / 3600).arg(twoDigits(s % 3600 / 60));
}

QString fileSize(qint64 bytes)
{
    return KVSupport::ByteCount::fileStyle(bytes, KVSupport::ByteCount::Units::KilobytesToGigabytes);
}

} // namespace Format
