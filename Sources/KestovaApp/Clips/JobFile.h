#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The read-modify-write of the small per-clip choice files in a recording's
// job folder (templates.json, coldopen.json).
namespace JobFile {

// The object in `path` for a change: an empty object when the file is
// missing; none (and a log line naming `what`) when the stem is not safe,
// the job folder is missing, or the file exists but cannot be read or is
// not a JSON object, so that a change never replaces what it could not read.
std::optional<QJsonObject> readObject(const QString &stem, const QString &path, const char *what);

// Replaces `path` atomically; a failure is logged.
void write(const QString &path, const QByteArray &bytes);

} // namespace JobFile
