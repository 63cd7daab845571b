#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// How an outside video or audio file becomes a recording of the recordings
// folder: which files are accepted, the stem, the title and the sidecar.
// Pure: it touches no file.
namespace ImportPlan {

const QStringList &videoExtensions();   // "mp4", "mov"
const QStringList &audioExtensions();   // "m4a", "mp3", "wav"
const QStringList &allowedExtensions(); // the video extensions, then the audio ones

// Whether the extension of `path`, in any letter case, is allowed / is audio.
bool isAllowed(const QString &path);
bool isAudio(const QString &path);

// "YYYY-MM-DD_HHMM" of `date` in `zone`; when taken, the same followed by
// "-2", "-3", … whichever is free first.
QString stem(const QDateTime &date, const QSet<QString> &taken, const QTimeZone &zone = QTimeZone::systemTimeZone());

// The file name without its extension, "_", "-" and line breaks read as
// blanks, embedding, override and isolate marks dropped, blanks collapsed
// and trimmed, cut to 120 characters; "Imported recording" when
// nothing is left.
QString title(const QString &fileName);

// The import sidecar: "imported", "title", "audioOnly", "originalName",
// "rightsConfirmed", "startedAt" (`date` in UTC, whole seconds), "endedAt"
// (the date plus the duration, at least one second), "callName" ("Imported ·
// <title>") and, for audio only, "notes".
QJsonObject sidecar(const QString &title, const QDateTime &date, std::optional<double> durationSeconds, bool audioOnly,
                    const QString &originalName);

// The sidecar as its file holds it: pretty-printed, keys sorted, "/" escaped.
QByteArray sidecarBytes(const QJsonObject &sidecar);

} // namespace ImportPlan
