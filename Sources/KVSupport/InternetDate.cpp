#include "InternetDate.h"

#include <QTimeZone>

#include <algorithm>
#include <cstdio>

namespace KVSupport::InternetDate {

namespace {

QString offsetText(int offsetSeconds)
{
    if (offsetSeconds == 0)
        return QStringLiteral("Z");
    const QChar sign = offsetSeconds < 0 ? u'-' : u'+';
    const int magnitude = std::abs(offsetSeconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString formatWith(const QDateTime &moment, bool milliseconds)
{
    const int offset = moment.offsetFromUtc();
    const QDateTime wall = moment.toUTC().addSecs(offset);
    const QDate date = wall.date();
    const QTime time = wall.time();
    if (date.year() < 1 || date.year() > 9999) {
        return wall.toString(milliseconds ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                          : QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
               offsetText(offset);
    }
    // By hand: QDateTime::toString is slow, and ledgers write many dates.
    char text[32];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(),
                               date.day(), time.hour(), time.minute(), time.second());
    if (milliseconds)
        length += std::snprintf(text + length, sizeof text - length, ".%03d", time.msec());
    return QString::fromLatin1(text, length) + offsetText(offset);
}

// The value of `count` ASCII digits at `at`, or -1.
int digits(QStringView text, qsizetype at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QString format(const QDateTime &moment)
{
    return formatWith(moment, false);
}

QString formatWithMilliseconds(const QDateTime &moment)
{
    return formatWith(moment, true);
}

QDateTime inZone(const QDateTime &moment, const QTimeZone &zone)
{
    return moment.toTimeZone(zone);
}

std::optional<QDateTime> parse(const QString &text, Fraction fraction)
{
    // "YYYY-MM-DDTHH:MM:SS", then ".d…" maybe, then "Z" or "±hh:mm", read by
    // hand: a ledger holds tens of thousands of dates.
    const QStringView view(text);
    const auto at = [&view](qsizetype index, char16_t c) { return index < view.size() && view[index] == c; };
    if (view.size() < 20 || !at(4, u'-') || !at(7, u'-') || !(at(10, u'T') || at(10, u't')) || !at(13, u':') ||
        !at(16, u':'))
        return std::nullopt;
    const int year = digits(view, 0, 4);
    const int month = digits(view, 5, 2);
    const int day = digits(view, 8, 2);
    const int hour = digits(view, 11, 2);
    const int minute = digits(view, 14, 2);
    const int second = digits(view, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    qsizetype next = 19;
    int milliseconds = 0;
    if (at(next, u'.')) {
        const qsizetype first = ++next;
        while (next < view.size() && view[next] >= u'0' && view[next] <= u'9')
            ++next;
        if (next == first || fraction == Fraction::Refused)
            return std::nullopt;
        for (qsizetype i = first; i < first + 3; ++i)
            milliseconds = milliseconds * 10 + (i < next ? view[i].unicode() - u'0' : 0);
    }
    int offsetSeconds = 0;
    if (at(next, u'Z') || at(next, u'z')) {
        next += 1;
    } else if ((at(next, u'+') || at(next, u'-')) && at(next + 3, u':') && next + 6 <= view.size()) {
        const int hours = digits(view, next + 1, 2);
        const int minutes = digits(view, next + 4, 2);
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60 * (view[next] == u'-' ? -1 : 1);
        next += 6;
    } else {
        return std::nullopt;
    }
    if (next != view.size())
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    // A leap second reads as the last second of its minute.
    const QTime time(hour, minute, std::min(second, 59), milliseconds);
    QDateTime result =
        offsetSeconds == 0 ? QDateTime(date, time, Qt::UTC) : QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

} // namespace KVSupport::InternetDate
