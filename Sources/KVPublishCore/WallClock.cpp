#include "WallClock.h"

#include <QList>

#include <algorithm>

namespace {

constexpr qint64 msPerSecond = 1000;

// Every offset ever used lies well within a day of UTC, so the offsets in
// force within this reach of a wall time decide where that time falls.
constexpr qint64 reachMs = 30 * 3600 * msPerSecond;

QDateTime utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The local date of an instant under a known offset.
QDate dateAt(qint64 ms, qint64 offsetMs)
{
    return utc(ms + offsetMs).date();
}

struct Change
{
    qint64 atMs;     // the instant of the transition
    qint64 beforeMs; // offset in force just before it
    qint64 afterMs;  // offset in force from it on
};

bool isIanaForm(const QString &id)
{
    if (id.isEmpty())
        return false;
    for (const QStringView part : QStringView(id).split(u'/')) {
        if (part.isEmpty())
            return false;
        for (const QChar c : part) {
            const char16_t u = c.unicode();
            const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                                 u == u'_' || u == u'+' || u == u'-';
            if (!allowed)
                return false;
        }
    }
    return true;
}

} // namespace

namespace WallClock {

std::optional<QTimeZone> zone(const QString &id)
{
    if (!isIanaForm(id))
        return std::nullopt;
    QTimeZone found(id.toUtf8());
    if (!found.isValid())
        return std::nullopt;
    return found;
}

std::optional<QDateTime> instant(QDate date, QTime time, const QTimeZone &zone)
{
    if (!date.isValid() || !time.isValid() || !zone.isValid())
        return std::nullopt;
    // The wall time read as if it were UTC: the instant is wall - offset for
    // the offset that is in force at that very instant.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    const qint64 first = zone.offsetFromUtc(utc(wall - reachMs)) * msPerSecond;
    QList<Change> changes;
    if (zone.hasTransitions()) {
        qint64 current = first;
        for (const QTimeZone::OffsetData &t : zone.transitions(utc(wall - reachMs), utc(wall + reachMs))) {
            const qint64 after = t.offsetFromUtc * msPerSecond;
            changes.append({t.atUtc.toMSecsSinceEpoch(), current, after});
            current = after;
        }
    }
    const auto offsetAt = [&](qint64 ms) {
        qint64 offset = first;
        for (const Change &change : changes) {
            if (change.atMs > ms)
                break;
            offset = change.afterMs;
        }
        return offset;
    };

    std::optional<qint64> earliest;
    const auto tryOffset = [&](qint64 offset) {
        const qint64 candidate = wall - offset;
        if (offsetAt(candidate) == offset && (!earliest || candidate < *earliest))
            earliest = candidate;
    };
    tryOffset(first);
    for (const Change &change : changes)
        tryOffset(change.afterMs);
    if (earliest)
        return utc(*earliest);

    // No offset fits: the clocks skip this wall time at a forward change.
    for (const Change &change : changes) {
        if (change.afterMs > change.beforeMs && change.atMs + change.beforeMs <= wall &&
            wall < change.atMs + change.afterMs) {
            const bool dateSkipped =
                dateAt(change.atMs - 1, change.beforeMs) < date && dateAt(change.atMs, change.afterMs) > date;
            if (dateSkipped)
                return std::nullopt;
            return utc(change.atMs);
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> startOfDay(QDate date, const QTimeZone &zone)
{
    return instant(date, QTime(0, 0), zone);
}

QDate localDate(const QDateTime &moment, const QTimeZone &zone)
{
    return moment.toTimeZone(zone).date();
}

int weekday(QDate date)
{
    return date.dayOfWeek() % 7 + 1;
}

} // namespace WallClock
