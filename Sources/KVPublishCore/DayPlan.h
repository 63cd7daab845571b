#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One posting time of day per weekday of a social network (1 = Sunday …
// 7 = Saturday), read from and written to the network's object under
// "platforms" in the workspace settings.
struct DayPlan
{
    struct HourMinute
    {
        int hour = 0;
        int minute = 0;

        bool operator==(const HourMinute &) const = default;
    };

    // Weekday number → time text, stored as given (not trimmed or padded).
    // Every constructor fills exactly the weekdays 1 to 7 with readable texts.
    QMap<int, QString> hours;

    // "12:00" on every weekday.
    DayPlan();

    // Each weekday takes its readable text from `hours`, else `fallback`
    // ("12:00" when the fallback itself does not read); other keys are dropped.
    DayPlan(const QMap<int, QString> &hours, const QString &fallback);

    // The same text on every weekday.
    static DayPlan every(const QString &text);

    bool operator==(const DayPlan &) const = default;

    // "12:00" on every weekday.
    static const DayPlan &defaultPlan();

    // The built-in plans of "linkedin", "tiktok", "youtube", "instagram" and
    // "facebook".
    static const QMap<QString, DayPlan> &platformDefaults();

    // "Sun" … "Sat": the name of weekday n is element n - 1.
    static const QStringList &shortNames();

    // The network's built-in plan by its exact name, else the default plan.
    static DayPlan defaultPlan(const QString &platform);

    // An hour-colon-minute text, trimmed of spaces and tabs: an hour of any
    // length from 0 to 23, a minute of exactly two characters from 0 to 59,
    // each an optionally signed run of ASCII digits.
    static std::optional<HourMinute> hhmm(QStringView text);

    // The texts of a JSON array of strings that hhmm reads, in array order;
    // none when the value is not an array or holds anything but strings.
    static QStringList readableTimes(const QJsonValue &value);

    // The plan of a network's settings object: its "hours" merged over the
    // network's built-in plan, else every day at the first readable "times"
    // text in text order; nothing when neither gives a plan.
    static std::optional<DayPlan> parse(const QJsonValue &value, const QString &platform);

    // The network object form: "enabled" and "hours" of short day names.
    QJsonObject json(bool enabled) const;
};
