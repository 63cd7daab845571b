#include "InternetDate.h"

#include <QRegularExpression>
#include <QTimeZone>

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

QString formatWith(const QDateTime &moment, const QString &pattern)
{
    const int offset = moment.offsetFromUtc();
    const QDateTime wall = moment.toUTC().addSecs(offset);
    return wall.toString(pattern) + offsetText(offset);
}

} // namespace

QString format(const QDateTime &moment)
{
    return formatWith(moment, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString formatWithMilliseconds(const QDateTime &moment)
{
    return formatWith(moment, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QDateTime inZone(const QDateTime &moment, const QTimeZone &zone)
{
    return moment.toTimeZone(zone);
}

std::optional<QDateTime> parse(const QString &text, Fraction fraction)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[Tt](\\d{2}):(\\d{2}):(\\d{2})(\\.\\d+)?([Zz]|[+-]\\d{2}:\\d{2})\\z"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString fractionText = match.captured(7);
    if (!fractionText.isEmpty() && fraction == Fraction::Refused)
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    int milliseconds = 0;
    if (!fractionText.isEmpty())
        milliseconds = (fractionText.mid(1) + QStringLiteral("00")).left(3).toInt();
    int offsetSeconds = 0;
    const QString zone = match.captured(8);
    if (zone.compare(QStringLiteral("Z"), Qt::CaseInsensitive) != 0) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60 * (zone.startsWith(u'-') ? -1 : 1);
    }
    // A leap second reads as the last second of its minute.
    const QTime time(hour, minute, std::min(second, 59), milliseconds);
    QDateTime result = offsetSeconds == 0 ? QDateTime(date, time, Qt::UTC)
                                          : QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

} // namespace KVSupport::InternetDate
