#pragma once

#include "Recording.h"
#include "Transcription/Transcriber.h"

#include <QString>

#include <optional>

// What the status pill of a recording row says: its label, its tint (a
// palette name of Brand) and whether the fading activity dot shows. Being
// unavailable ("Offloaded", "No video", "Can't be read") wins over the
// transcription state, which wins over the pipeline status.
struct StatusPill
{
    QString label;
    QString tint;
    bool dot = false;

    bool operator==(const StatusPill &) const = default;

    static StatusPill of(const Recording::Status &status, const Transcriber::State &transcribe,
                         const std::optional<QString> &unavailable);
    // "Offloaded" once the source video was offloaded, else "No video" when
    // the media file is missing (not while it is still being recorded),
    // else "Can't be read" when nothing in the file plays.
    static std::optional<QString> unavailable(const Recording &recording);
};
