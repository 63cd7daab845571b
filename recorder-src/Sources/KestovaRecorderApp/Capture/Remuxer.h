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
// always still there.
std::optional<RecorderError> remuxToMP4(const QString &movPath, const QString &mp4Path);

// The failure text of an output that is too short: "MP4 is shorter than the
// source (<output> s of <source> s)", whole seconds cut toward zero, a
// missing or non-finite duration as 0.
QString shorterText(std::optional<double> sourceSeconds, std::optional<double> outputSeconds);

} // namespace Remuxer
