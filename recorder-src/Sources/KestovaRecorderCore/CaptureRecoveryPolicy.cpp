#include "CaptureRecoveryPolicy.h"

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

RecoveryDecision decide(CaptureFailureKind kind, int failuresSoFar, bool stillInCall)
{
    if (!stillInCall || kind == CaptureFailureKind::fatal || failuresSoFar > maxRestartsPerCall)
        return RecoveryDecision{};
    return RecoveryDecision{
        .restart = true,
        .blockCurrentCamera = kind == CaptureFailureKind::deviceDead || failuresSoFar >= 2,
        .audioOnly = failuresSoFar >= audioOnlyAfter,
    };
}

} // namespace CaptureRecoveryPolicy
