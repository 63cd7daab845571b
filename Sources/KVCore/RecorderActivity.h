#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What the content program last heard of the recorder's work, and when: the
// one word on which recording is being written. The files alone can't tell
// a capture from a part that waits for room or a copy restored a moment
// ago; the recorder can.
struct RecorderActivity
{
    enum class Source {
        // Not asked yet, or the recorder that runs doesn't say (an older
        // one): the files decide, as far as they can.
        Unknown,
        // No recorder runs: nothing is being recorded.
        NoRecorder,
        // The running recorder said what it writes.
        Told,
    };

    Source source = Source::Unknown;
    // When the word was taken. It holds for what was on disk then: a
    // recording written or started later is judged by its files until the
    // recorder is asked again.
    QDateTime heardAt{};
    // Told: the stems the recorder writes (a call's capture, a part it
    // converts).
    QStringList writing{};
    // Told: the last part of a call paused because the disk has no room for
    // the next one.
    std::optional<QString> pausedAfter{};

    // Told that a call is under way: written, converted or paused for room.
    bool callUnderWay() const { return source == Source::Told && (!writing.isEmpty() || pausedAfter); }

    bool operator==(const RecorderActivity &) const = default;
};
