#include "InternetDate.h"

#include <QTimeZone>

#include <algorithm>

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
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    char text[24];
    char *at = text;
    const auto put = [&at](int value, int width) {
        for (int place = width - 1; place >= 0; --place) {
            at[place] = char('0' + value % 10);
            value /= 10;
        }
        at += width;
    };
    const auto mark = [&at](char c) { *at++ = c; };
    put(year, 4);
    mark('-');
    put(month, 2);
    mark('-');
    put(day, 2);
    mark('T');
    put(time.hour(), 2);
    mark(':');
    put(time.minute(), 2);
    mark(':');
    put(time.second(), 2);
    if (milliseconds) {
        mark('.');
        put(time.msec(), 3);
    }
    return QString::fromLatin1(text, at - text) + offsetText(offset);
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
