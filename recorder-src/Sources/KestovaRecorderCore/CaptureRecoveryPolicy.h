#pragma once

#include <QString>

// What went wrong with a capture, as far as recovery cares.
enum class CaptureFailureKind {
    deviceDead,     // the camera or microphone went away
    writingStopped, // the file stopped being written
    fatal,          // a restart cannot save the capture
};

// How to go on after a capture failure during a call.
struct RecoveryDecision
{
    bool restart = false;            // start a new part of the same call at once
    bool blockCurrentCamera = false; // do not use the failed part's camera again in this call
    bool audioOnly = false;          // record the new part without camera

    // "RecoveryDecision(restart: true, blockCurrentCamera: false, audioOnly: false)", for log lines.
    QString description() const;

    friend bool operator==(const RecoveryDecision &, const RecoveryDecision &) = default;
};

namespace CaptureRecoveryPolicy {

inline constexpr int maxRestartsPerCall = 20;
inline constexpr int audioOnlyAfter = 4;

// `failuresSoFar` counts the current failure (the first one is 1; a count
// of 0 or less behaves like 1).
RecoveryDecision decide(CaptureFailureKind kind, int failuresSoFar, bool stillInCall);

} // namespace CaptureRecoveryPolicy
