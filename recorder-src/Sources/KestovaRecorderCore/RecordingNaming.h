#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

class FileSystemAccess;

// Base names of new recordings: "2024-05-14_0930" from the start time in a
// time zone, "2024-05-14_0930-2", "-3", ... when that name is taken. The base
// name is also the recording's stem in the content application.
namespace RecordingNaming {

QString baseName(const QDateTime &startedAt, const QTimeZone &timeZone);

// A base name for which none of .mov, .mp4 and .json exists in `folder`;
// anything at one of those paths (a folder too) takes the name.
QString uniqueBaseName(const QDateTime &startedAt, const QString &folder, const QTimeZone &timeZone,
                       const FileSystemAccess &fileSystem);

} // namespace RecordingNaming
