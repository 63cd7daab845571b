#pragma once

#include "AIError.h"

#include <QDateTime>
#include <QString>

// ai-errors.log in the private state folder: one entry per failure of the
// maker's AI service or of a pipeline script feeding it, for support. The
// program never reads it.
namespace AIErrorLog {

// The file is emptied before an entry when it holds more than this.
inline constexpr qint64 maxBytes = 200000;

// "[<UTC time>] <kind>\n<details>\n\n".
QByteArray entry(const AIError &error, const QDateTime &now);

// Appends one entry; never fails to its caller. Any thread: entries of
// threads and processes land whole and in order (an advisory lock around
// the size test, the truncation and one write). A file that cannot be
// opened (a link, a folder in its place) gets nothing.
void write(const AIError &error);
void write(const AIError &error, const QString &stateRoot, const QDateTime &now);

} // namespace AIErrorLog
