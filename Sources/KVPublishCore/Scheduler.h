#pragma once

#include "DayPlan.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <variant>

// The time arithmetic of publish-queue jobs: checks an explicit posting time
// and finds the next free daily posting time of a platform. A plain value: the
// caller passes the current time in.
class Scheduler
{
public:
    // The longest lead any job may have (13 days).
    static constexpr double permanentMaxLeadHours = 312.0;
    // The lead of jobs whose videos go to the temporary file host.
    static constexpr double temporaryMaxLeadHours = 60.0;
    // A post must lie at least this far ahead.
    static constexpr qint64 minimumLeadSeconds = 900;

    enum class Failure {
        badTimeZone,
        noFreeSlot,
        whenInvalid,
        whenOutOfWindow,
        whenBeyondTemporaryHosting,
    };

    // A date-time or why there is none.
    using Timed = std::variant<QDateTime, Failure>;

    // One taken posting time, as schedule.json stores it.
    struct Slot
    {
        QString platform;
        QDateTime dueAt;

        bool operator==(const Slot &) const = default;

        // {"platform", "dueAt"}; both required when read.
        static std::optional<Slot> fromJson(const QJsonValue &value);
        QJsonObject json() const;
    };

    // One posting time of day per weekday (1 = Sunday … 7 = Saturday).
    struct PlatformConfig
    {
        QMap<int, DayPlan::HourMinute> times;

        // 12:00 on all seven weekdays.
        PlatformConfig();
    };

    // A missing or empty zone name means UTC; an unknown name fails with
    // badTimeZone.
    static std::variant<Scheduler, Failure> make(const std::optional<QString> &timeZoneName, double maxLeadHours);

    // The posting times of a day plan over 12:00 on every weekday.
    static PlatformConfig platformConfig(const DayPlan &plan);

    // The first day from today on, within the lead, that has no taken slot of
    // `platform` and whose configured time lies at least 900 s ahead.
    Timed nextSlot(const QString &platform, const PlatformConfig &config, const QList<Slot> &taken,
                   const QDateTime &now) const;

    // An explicit job time, tested against the window.
    Timed parseWhen(const QString &text, const QDateTime &now) const;

    // A wall-clock time of the zone as an instant: a skipped time becomes the
    // instant the clocks jump at, a repeated one its first occurrence.
    QDateTime localize(int year, int month, int day, int hour, int minute) const;

    // A date-time text with a zone, or a zoneless one read in the zone.
    std::optional<QDateTime> parseISO(const QString &text) const;

    const QTimeZone &timeZone() const { return m_zone; }
    double maxLeadHours() const { return m_maxLeadHours; }

private:
    Scheduler(QTimeZone zone, double maxLeadHours) : m_zone(std::move(zone)), m_maxLeadHours(maxLeadHours) {}
    double lead() const;

    QTimeZone m_zone;
    double m_maxLeadHours;
};
