#pragma once

#include "AIError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The saved chat of one recording: what the user asked about it, the
// application's answers and notes, and the mark of a clip search in flight.
// A plain value; its file is chats/<stem>.json in the state folder.
struct ChatRecord
{
    struct Message
    {
        QString role; // "user" or "assistant"
        QString text;
        QDateTime date;
        std::optional<QString> note{};
        // The AI service's failure that a search's warning tells, so that the
        // warning is offered with its ways out ("Try again", "Copy details")
        // also after a restart: its kind and details ("failure" in the file;
        // `noAddress` is not kept).
        std::optional<AIError> failure{};

        bool operator==(const Message &) const = default;
    };

    // A clip search of the recording is running (or was, when the program
    // ended during it).
    struct InFlight
    {
        QDateTime startedAt;
        std::optional<QString> sessionID{};

        bool operator==(const InFlight &) const = default;
    };

    QList<Message> messages{};
    std::optional<QString> sessionID{}; // carried over from the file, never set here
    std::optional<InFlight> inFlight{};

    bool operator==(const ChatRecord &) const = default;

    // The file's JSON: pretty-printed with sorted keys, dates in UTC with
    // whole seconds and "Z", absent optional values left out.
    QByteArray encode() const;

    // Absent when the bytes break any rule of the file: not an object,
    // "messages" missing or not a list, a message without "role", "text" or
    // "date", an "inFlight" object without "startedAt", a value of the wrong
    // type, or a date that is not an internet date-time with whole seconds.
    // Missing and null optional values read as absent; unknown keys are
    // ignored. No partial record is ever taken. A message's "failure" that
    // this reader can't take (not an object, a kind it doesn't know, details
    // that are no text) reads as absent: the warning stays, told plainly.
    static std::optional<ChatRecord> decode(const QByteArray &bytes);
};
