#pragma once

#include "RecordingsFolder.h"

#include <QList>
#include <QString>

#include <optional>

class FileSystemAccess;

// One recording left unfinished by a crash or a forced quit: its sidecar has
// no end time.
struct InterruptedRecording
{
    QString baseName;
    QString sidecarURL;
    std::optional<QString> movURL; // root/B.mov when anything is at that path
    // The sidecar's size when it is larger than a sidecar may be: it is not
    // read, and counts as unfinished when a .mov is beside it.
    std::optional<qint64> oversizedSidecarBytes = std::nullopt;

    friend bool operator==(const InterruptedRecording &, const InterruptedRecording &) = default;
};

namespace InterruptedScan {

// The recorder sidecars (visible "*.json" directly in the folder) without an
// end time, sorted by file name in code-point order, so oldest first. Files
// that cannot be read or do not decode as a recorder sidecar are skipped
// silently. One larger than a sidecar may be is not read at all: it is
// reported (with its size) when its .mov is there, else skipped. Absent
// only when the folder cannot be listed.
std::optional<QList<InterruptedRecording>> scan(const RecordingsFolder &folder, const FileSystemAccess &fileSystem);

} // namespace InterruptedScan
