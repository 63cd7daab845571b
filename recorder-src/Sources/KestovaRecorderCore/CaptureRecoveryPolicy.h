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
// `roomFailuresSoFar` those of them that were for want of room, and
// `waitedSoFar` those after which the call waited for room before it went
// on (the current one included when it waits). A full disk says nothing of
// the devices, so failures for want of room count neither toward setting
// the camera aside nor toward sound only. A failure the call waited for
// room after is no restart loop, so it uses up none of the restarts a call
// may have; one after which the call goes on at once does.
RecoveryDecision decide(CaptureFailureKind kind, int failuresSoFar, bool stillInCall, int roomFailuresSoFar = 0,
                        int waitedSoFar = 0);

} // namespace CaptureRecoveryPolicy
