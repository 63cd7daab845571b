#pragma once

#include "CallSource.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The JSON sidecar B.json of recording B: when the call started and ended,
// what was recorded, what went wrong on the way and with whom the call was.
// The content application reads it too, so the meaning, type and name of a
// key never change. Fields are in the order of the JSON keys.
struct Sidecar
{
    QString roomCode; // the recording jobs write ""
    QDateTime startedAt;
    std::optional<QDateTime> endedAt; // absent while recording or after an interruption
    QString videoDevice;              // "none" without a camera
    QString audioDevice;              // "none" without a microphone
    bool fallbackUsed = false;        // another device than the one asked for was taken
    bool interrupted = false;         // repaired at a later launch
    QStringList notes;                // oldest first
    std::optional<CallSource> source;
    std::optional<QString> callName;

    friend bool operator==(const Sidecar &, const Sidecar &) = default;
};
