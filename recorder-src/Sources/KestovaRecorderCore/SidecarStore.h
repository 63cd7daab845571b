#pragma once

#include "SidecarCoding.h"

#include <QString>
#include <QTimeZone>

#include <optional>
#include <variant>

// Reads and writes sidecar files (absolute local paths).
namespace SidecarStore {

// The file decoded with SidecarCoding::decode; a read failure when it holds
// more than a sidecar may (KVSupport::RecordingsFolder::sidecarMaxBytes),
// without reading it whole.
std::variant<Sidecar, SidecarError> read(const QString &path);

// Replaces the file in one step (temporary file, then rename), so a reader
// sees the previous complete sidecar or the new one, never a part; on
// failure the previous file stays as it was.
std::optional<SidecarError> write(const Sidecar &sidecar, const QString &path, const QTimeZone &timeZone);

} // namespace SidecarStore
