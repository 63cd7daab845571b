#include "Scheduler.h"

#include "InternetDate.h"
#include "UtcDateText.h"
#include "WallClock.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maximumWhenLength = 40;

QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    return text.mid(from, to - from);
}

// "…T12:00:00+0200" → "…T12:00:00+02:00"; nothing for any other form.
std::optional<QString> withOffsetColon(const QString &text)
{
    static const QRegularExpression form(u"^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}[+-]\\d{2})(\\d{2})\\z"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1) + u':' + match.captured(2);
}

} // namespace

std::optional<Scheduler::Slot> Scheduler::Slot::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue platform = object.value(u"platform");
    const QJsonValue dueAt = object.value(u"dueAt");
    if (!value.isObject() || !platform.isString() || !dueAt.isString())
        return std::nullopt;
    const std::optional<QDateTime> due = KVSupport::InternetDate::parse(dueAt.toString());
    if (!due)
        return std::nullopt;
    return Slot{platform.toString(), due->toUTC()};
}

QJsonObject Scheduler::Slot::json() const
{
    return {{u"platform"_s, platform}, {u"dueAt"_s, utcDateText(dueAt).value_or(QString())}};
}

Scheduler::PlatformConfig::PlatformConfig()
{
    for (int day = 1; day <= 7; ++day)
        times.insert(day, {12, 0});
}

std::variant<Scheduler, Scheduler::Failure> Scheduler::make(const std::optional<QString> &timeZoneName,
                                                            double maxLeadHours)
{
    if (!timeZoneName || timeZoneName->isEmpty())
        return Scheduler(QTimeZone::utc(), maxLeadHours);
    std::optional<QTimeZone> zone = WallClock::zone(*timeZoneName);
    if (!zone)
        return Failure::badTimeZone;
    return Scheduler(*zone, maxLeadHours);
}

Scheduler::PlatformConfig Scheduler::platformConfig(const DayPlan &plan)
{
    PlatformConfig config;
    for (auto it = plan.hours.cbegin(); it != plan.hours.cend(); ++it) {
        if (const std::optional<DayPlan::HourMinute> time = DayPlan::hhmm(it.value()))
            config.times.insert(it.key(), *time);
    }
    return config;
}

double Scheduler::lead() const
{
    return std::min(m_maxLeadHours, permanentMaxLeadHours);
}

Scheduler::Timed Scheduler::nextSlot(const QString &platform, const PlatformConfig &config, const QList<Slot> &taken,
                                     const QDateTime &now) const
{
    QList<QDate> takenDays;
    for (const Slot &slot : taken) {
        if (slot.platform == platform)
            takenDays.append(WallClock::localDate(slot.dueAt, m_zone));
    }
    const qint64 leadSeconds = static_cast<qint64>(lead() * 3600);
    const QDateTime windowEnd = now.addSecs(leadSeconds);
    const QDateTime earliest = now.addSecs(minimumLeadSeconds);
    const QDate today = WallClock::localDate(now, m_zone);
    if (!WallClock::startOfDay(today, m_zone))
        return Failure::noFreeSlot;

    const int dayCount = static_cast<int>(std::trunc(lead() * 3600 / 86400));
    for (int offset = 0; offset <= dayCount; ++offset) {
        const QDate day = today.addDays(offset);
        if (!day.isValid() || takenDays.contains(day))
            continue;
        const auto time = config.times.constFind(WallClock::weekday(day));
        if (time == config.times.cend())
            continue;
        const QDateTime candidate = localize(day.year(), day.month(), day.day(), time->hour, time->minute);
        if (!candidate.isValid() || candidate < earliest || candidate > windowEnd)
            continue;
        return candidate;
    }
    return Failure::noFreeSlot;
}

Scheduler::Timed Scheduler::parseWhen(const QString &text, const QDateTime &now) const
{
    const std::optional<QDateTime> when = parseISO(text);
    if (!when)
        return Failure::whenInvalid;
    if (*when < now.addSecs(minimumLeadSeconds))
        return Failure::whenOutOfWindow;
    if (*when > now.addSecs(static_cast<qint64>(permanentMaxLeadHours * 3600)))
        return Failure::whenOutOfWindow;
    if (*when > now.addSecs(static_cast<qint64>(lead() * 3600)))
        return m_maxLeadHours < permanentMaxLeadHours ? Failure::whenBeyondTemporaryHosting : Failure::whenOutOfWindow;
    return *when;
}

QDateTime Scheduler::localize(int year, int month, int day, int hour, int minute) const
{
    const QDate date(year, month, day);
    const QTime time(hour, minute);
    if (const std::optional<QDateTime> moment = WallClock::instant(date, time, m_zone))
        return *moment;
    // A date the zone skips as a whole: the wall time read as UTC.
    return QDateTime(date, time, QTimeZone::utc());
}

std::optional<QDateTime> Scheduler::parseISO(const QString &text) const
{
    using KVSupport::InternetDate::Fraction;
    const QString trimmed = trimmedSpacesAndTabs(text);
    if (trimmed.size() > maximumWhenLength)
        return std::nullopt;
    if (auto moment = KVSupport::InternetDate::parse(trimmed, Fraction::Refused))
        return moment->toUTC();
    if (auto moment = KVSupport::InternetDate::parse(trimmed, Fraction::Accepted))
        return moment->toUTC();
    if (const std::optional<QString> colon = withOffsetColon(trimmed)) {
        if (auto moment = KVSupport::InternetDate::parse(*colon, Fraction::Refused))
            return moment->toUTC();
    }
    // The four fixed forms read date and time apart, so that no wall time is
    // ever taken through the system's own zone.
    struct Form
    {
        QChar separator;
        QString timeFormat;
    };
    static const QList<Form> forms{
        {u'T', u"HH:mm:ss"_s}, {u'T', u"HH:mm"_s}, {u' ', u"HH:mm:ss"_s}, {u' ', u"HH:mm"_s}};
    for (const Form &form : forms) {
        if (trimmed.size() < 11 || trimmed[10] != form.separator)
            continue;
        const QDate date = QDate::fromString(trimmed.left(10), u"yyyy-MM-dd");
        const QTime time = QTime::fromString(trimmed.mid(11), form.timeFormat);
        if (!date.isValid() || !time.isValid())
            continue;
        return localize(date.year(), date.month(), date.day(), time.hour(), time.minute());
    }
    return std::nullopt;
}
