#include "SidecarUpdate.h"

namespace SidecarUpdate {

Sidecar finished(const Sidecar &sidecar, const QDateTime &endedAt)
{
    Sidecar result = sidecar;
    result.endedAt = endedAt;
    return result;
}

Sidecar interrupted(const Sidecar &sidecar, const QDateTime &endedAt, bool remuxSucceeded)
{
    Sidecar result = finished(sidecar, endedAt);
    result.interrupted = true;
    result.notes.append(
        remuxSucceeded
            ? QStringLiteral("Recording was interrupted; the .mov was remuxed to .mp4 on next launch.")
            : QStringLiteral("Recording was interrupted; remux to .mp4 failed, the .mov was left in place."));
    return result;
}

Sidecar noting(const Sidecar &sidecar, const QString &note)
{
    Sidecar result = sidecar;
    result.notes.append(note);
    return result;
}

} // namespace SidecarUpdate
