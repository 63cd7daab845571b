#pragma once

#include "Recording.h"

#include <QString>

#include <optional>

// Moving one recording's files to the user's Trash (the freedesktop Trash:
// $XDG_DATA_HOME/Trash, or the volume's .Trash-$uid), from where the user can
// put them back. Nothing is ever deleted outright.
namespace RecordingTrash {

// Why a recording was not (wholly) moved; `message` is what the user sees.
struct Error
{
    QString message;
};

enum class Scope {
    MediaAndSidecar, // the media file and its sidecar only
    WithDerived,     // also the job and output folders, thumbnail, still and offload record
};

struct Folders
{
    QString workspace; // jobs/<stem>, output/<stem>
    QString thumbs;    // <stem>.jpg
    QString state;     // offloaded.json, stills/<stem>.jpg
};

// Moves the recording's files to the Trash one after another, stopping at
// the first move that fails (the platform's sentence; earlier moves stay).
// A recording whose status (as scanned) is still recording is refused and
// nothing is touched. Targets that do not exist are skipped; a symbolic link
// is moved as a link, also one that points nowhere. A missing data home is
// made first, so that the home Trash is where the file manager looks.
std::optional<Error> moveToTrash(const Recording &recording, Scope scope, const Folders &folders);

// Moves one file, folder or link to the Trash: a file on another file system
// to that volume's Trash when it has one, a link as a link. The platform's
// sentence when that fails.
std::optional<QString> moveItem(const QString &path);

} // namespace RecordingTrash
