#pragma once

#include "InternetDate.h"

#include <QDateTime>
#include <QString>

#include <optional>

// How the state files write a date: UTC, whole seconds, "Z". None for a
// date without that form (invalid, or outside the years 1–9999), which
// would leave a file that no longer reads.
inline std::optional<QString> utcDateText(const QDateTime &moment)
{
    if (!moment.isValid())
        return std::nullopt;
    const QDateTime utc = moment.toUTC();
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return KVSupport::InternetDate::format(utc);
}
