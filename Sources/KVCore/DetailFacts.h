#pragma once

#include "Recording.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// The facts box of a recording's source call: when, how long, how large,
// which picture and devices, the call's name and room code, and the
// recording's warnings. Built afresh from the recording each time it shows.
struct DetailFacts
{
    struct Row
    {
        QString label;
        QString value;

        bool operator==(const Row &) const = default;
    };

    QList<Row> rows{};
    std::optional<QString> room{};     // absent without a sidecar, a code or with an empty one
    std::optional<QString> callName{}; // the same for the call's name
    QStringList warnings{};

    bool operator==(const DetailFacts &) const = default;

    // "Date", "Time", "Length", "Size", "Video", "Camera", "Microphone" in
    // that order, each only when it applies. `now` is only read while the
    // recording's length still grows.
    static DetailFacts of(const Recording &recording, const QDateTime &now,
                          const QTimeZone &zone = QTimeZone::systemTimeZone());
};

// What the transcript file of a recording is, as far as its attributes tell
// without reading it: missing, present but empty, present with content, or
// there but not readable as a transcript (the attributes fail for a reason
// other than "missing", or the path is not a regular file).
struct TranscriptFile
{
    enum class State { Missing, Empty, Ready, Unreadable };

    State state = State::Missing;
    QString error{}; // why an unreadable file is so

    bool operator==(const TranscriptFile &) const = default;

    // One stat of `path`, following links. Any thread.
    static TranscriptFile probe(const QString &path);
};

// The "Transcript" fact: the queue's state of the recording first, then the
// file. A failed transcription says so, as the recording's row does, unless
// the recording was offloaded; an idle entry is told by the file.
namespace TranscriptStatus {

enum class Queue { Idle, Queued, Running, Failed };

QString text(Queue queue, bool offloaded, const TranscriptFile &file);

} // namespace TranscriptStatus
