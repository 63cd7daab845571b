#pragma once

#include <QDateTime>
#include <QString>

// state/scheduler.log: the scheduler's activity, shared by the window and
// the headless pass. Each entry is one line, "<UTC time> <text>". Writers
// take the flock of state/scheduler.log.lock for their append, and the one
// that finds the log oversized replaces it by a shorter copy (written beside
// it and renamed) under the same lock, so no writer's line goes to a file
// that is about to be replaced.
namespace SchedulerLog {

// Above this size the log is cut to its last half before the next append.
inline constexpr qint64 maxBytes = 1048576;

// root/scheduler.log.lock
QString lockPath(const QString &root);

// Appends one line; every failure loses the entry silently. The text starts
// with its writer's tag ("[app] ", "[background] ", …). A symbolic link in
// the log's place is never followed.
void append(const QString &text, const QString &root, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace SchedulerLog
