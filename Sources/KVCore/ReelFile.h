#pragma once

#include <QString>

// The names of a rendered reel file (output/<stem>/<id>_<slug>.mp4): what
// the review views, the scheduler and its drafts show and key it by.
namespace ReelFile {

// The display title of a rendered reel file, from its name without
// extension: "04_my-point.mp4" gives "04 · My point" (a label of at most
// three characters before the first "_", then the rest with "-" as blanks
// and its first character upper-cased); any other name stays as it is.
// Pure: reads no file, safe on any thread.
QString title(const QString &file);

// The reel id of a reel file: its name without extension up to the first
// "_" after any leading ones ("_x_y.mp4" gives "x"); the whole name when
// nothing is left. Pure.
QString reelID(const QString &file);

} // namespace ReelFile
