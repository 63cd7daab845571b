#pragma once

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
// always still there. A copy that failed leaves no .mp4 (it would not
// play); one that came out short is kept beside the .mov.
std::optional<RecorderError> remuxToMP4(const QString &movPath, const QString &mp4Path);

// The failure of a .mov that holds not a single frame: a capture that wrote
// its header and nothing after it.
inline RecorderError noFramesError()
{
    return RecorderError::remuxFailed(QStringLiteral("The recording holds no frames."));
}

// The playing time a media file's header gives, in seconds; none when the
// file can't be read or gives none. Reads only the header.
std::optional<double> durationSeconds(const QString &path);

// The failure text of an output that is too short: "MP4 is shorter than the
// source (<output> s of <source> s)", whole seconds cut toward zero, a
// missing or non-finite duration as 0.
QString shorterText(std::optional<double> sourceSeconds, std::optional<double> outputSeconds);

} // namespace Remuxer
