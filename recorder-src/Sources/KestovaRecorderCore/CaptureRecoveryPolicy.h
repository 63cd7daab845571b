#pragma once

#include <QString>

// What went wrong with a capture, as far as recovery cares.
enum class CaptureFailureKind {
    deviceDead,     // the camera or microphone went away
    writingStopped, // the file stopped being written
    fatal,          // a restart cannot save the capture
    noRoom,         // the disk had no room for the file: nothing is wrong with the devices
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

// `failuresSoFar` counts every failure of the call, the current one included
// (the first one is 1; a count of 0 or less behaves like 1);
// `roomFailuresSoFar` those of them that were for want of room. A full disk
// says nothing of the devices and is no restart loop (each such failure
// waits for room before the call goes on), so those for want of room count
// neither toward the restarts a call may have, nor toward setting the
// camera aside, nor toward sound only; a call always goes on after one.
RecoveryDecision decide(CaptureFailureKind kind, int failuresSoFar, bool stillInCall, int roomFailuresSoFar = 0);

} // namespace CaptureRecoveryPolicy
