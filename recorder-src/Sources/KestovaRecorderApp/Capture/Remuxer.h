#pragma once

#include "Capture/FragmentedMovie.h"
#include "RecorderError.h"

#include <QtCore/QString>

#include <optional>

// Turns a capture movie (.mov) into the MPEG-4 file (.mp4) the content
// application works with: a stream copy with the index at the front, no
// re-encoding. The .mov is deleted only once the .mp4 is proven to hold the
// whole recording (at most 1.0 s shorter); otherwise it stays in place.
namespace Remuxer {

// Blocks for the length of the copy: call it off the main thread. Files for
// different calls are independent, so calls may run side by side. Returns
// none on success, else a `remuxFailed` error; after a failure the .mov is
// always still there, and no .mp4 beside it: a copy that failed would not
// play, and one that came out short would pass for the whole recording.
std::optional<RecorderError> remuxToMP4(const QString &movPath, const QString &mp4Path);

// The failure of a .mov that holds not a single frame: a capture that wrote
// its header and nothing after it.
inline RecorderError noFramesError()
{
    return RecorderError::remuxFailed(QStringLiteral("The recording holds no frames."));
}

// The failure of a copy that found no room for the .mp4 on the disk: too
// little free space to begin it, or the disk filled while it ran. Nothing
// of it is left; the .mov is as it was (cut after its last whole fragment).
inline RecorderError noRoomError()
{
    return RecorderError::remuxFailed(QStringLiteral("There is not enough free disk space for the .mp4."));
}

// The free space the copy of a .mov of `movBytes` takes: its media and the
// index an MPEG-4 file keeps in one piece, with room to spare.
constexpr qint64 roomNeededBytes(qint64 movBytes)
{
    return movBytes + movBytes / 50 + 1'000'000;
}

// Cuts the .mov after its last whole fragment when what follows is of no
// use to a reader (FragmentedMovie::cutUnusableTail), and logs the cut;
// its layout afterwards. The conversion does it first; a .mov that waits
// for its conversion gets it at once, so that it opens meanwhile.
std::optional<FragmentedMovie::Layout> cutUnfinishedFragment(const QString &movPath);

// The playing time a media file's header gives, in seconds; none when the
// file can't be read or gives none. Reads only the header.
std::optional<double> durationSeconds(const QString &path);

// The failure text of an output that is too short: "MP4 is shorter than the
// source (<output> s of <source> s)", whole seconds cut toward zero, a
// missing or non-finite duration as 0.
QString shorterText(std::optional<double> sourceSeconds, std::optional<double> outputSeconds);

} // namespace Remuxer
