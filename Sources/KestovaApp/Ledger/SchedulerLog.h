#pragma once

#include <QDateTime>
#include <QString>

// state/scheduler.log: the scheduler's activity, shared by the window and
// the headless pass. Each entry is one line, "<UTC time> <text>", appended
// with one write on a descriptor opened for appending, so the lines of two
// processes never overwrite or split each other.
namespace SchedulerLog {

// Above this size the log is cut to its last half before the next append.
inline constexpr qint64 maxBytes = 1048576;

// Appends one line; every failure loses the entry silently. The text starts
// with its writer's tag ("[app] ", "[background] ", …).
void append(const QString &text, const QString &root, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace SchedulerLog
