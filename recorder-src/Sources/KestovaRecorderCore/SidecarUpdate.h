#pragma once

#include "Sidecar.h"

// Changed copies of a sidecar. They touch no file, change no other field and
// never remove a note; callers write the result with SidecarStore::write.
namespace SidecarUpdate {

Sidecar finished(const Sidecar &sidecar, const QDateTime &endedAt);

// Ends the recording, marks it interrupted and appends the note that says
// whether the left-over .mov became an .mp4.
Sidecar interrupted(const Sidecar &sidecar, const QDateTime &endedAt, bool remuxSucceeded);

Sidecar noting(const Sidecar &sidecar, const QString &note);

} // namespace SidecarUpdate
