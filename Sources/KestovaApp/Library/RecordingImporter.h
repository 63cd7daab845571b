#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

// Copies one outside video or audio file into the recordings folder as a
// recording of its own: <stem>.<extension> beside a sidecar <stem>.json,
// dated by the moment of the import (ImportPlan). The source stays where it
// is. Blocking: run it off the main thread. Nothing that a scan could take
// for a recording appears before it is whole: the media is copied to a
// hidden file first and renamed into place, and neither the sidecar nor the
// media ever replaces a file of the same name (the recorder may make one
// meanwhile). Only a whole media file is taken: one that a process still
// has open for writing (a copy or download under way), an empty one, one
// in which libav finds no audio or video, and one that changes while it is
// copied (another program still writes it) are refused. Paths are read as
// KVSupport::LocalPath writes them, so a name that isn't UTF-8 imports.
namespace RecordingImporter {

// Why a file was not imported; `message` is what the user sees.
struct Failure
{
    QString message;
};

// Places where a test steps in; both empty in the program.
struct Hooks
{
    // Runs once the folder was listed, before anything is written there.
    std::function<void()> listed{};
    // Copies all bytes of the open `source` to the open `target`; a
    // sentence when that fails. Empty: a plain read and write loop.
    std::function<std::optional<QString>(int source, int target)> copy{};
};

// The file dialog's filters: the accepted extensions in lower and upper
// case, as "*.mp4" and "*.MP4".
QStringList nameFilterPatterns();

// Removes the hidden partial copies (".<name>.import-<uuid>") that an
// import killed on the way left in `folder`, once they are older than an
// hour (an import under way keeps writing its copy); the names removed.
QStringList removeLeftovers(const QString &folder, const QDateTime &now);

// Imports `source` into `folder` (made when missing) at `now`; the new
// recording's stem.
std::variant<QString, Failure> importFile(const QString &source, const QString &folder, const QDateTime &now,
                                          const Hooks &hooks = {});

} // namespace RecordingImporter
