#include "CaptureRecoveryPolicy.h"

#include <algorithm>

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString RecoveryDecision::description() const
{
    return QStringLiteral("RecoveryDecision(restart: %1, blockCurrentCamera: %2, audioOnly: %3)")
        .arg(boolText(restart), boolText(blockCurrentCamera), boolText(audioOnly));
}

namespace CaptureRecoveryPolicy {

RecoveryDecision decide(CaptureFailureKind kind, int failuresSoFar, bool stillInCall, int roomFailuresSoFar,
                        int waitedSoFar)
{
    if (!stillInCall || kind == CaptureFailureKind::fatal ||
        qint64(failuresSoFar) - std::max(waitedSoFar, 0) > maxRestartsPerCall)
        return RecoveryDecision{};
    if (kind == CaptureFailureKind::noRoom)
        return RecoveryDecision{.restart = true, .blockCurrentCamera = false, .audioOnly = false};
    const qint64 deviceFailures = qint64(failuresSoFar) - std::max(roomFailuresSoFar, 0);
    return RecoveryDecision{
        .restart = true,
        .blockCurrentCamera = kind == CaptureFailureKind::deviceDead || deviceFailures >= 2,
        .audioOnly = deviceFailures >= audioOnlyAfter,
    };
}

} // namespace CaptureRecoveryPolicy
