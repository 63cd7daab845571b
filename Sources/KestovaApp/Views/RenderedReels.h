#pragma once

#include <QString>

namespace RenderedReels {

// The display title of a rendered reel file, from its name without
// extension: "04_my-point.mp4" gives "04 · My point" (a label of at most
// three characters before the first "_", then the rest with "-" as blanks
// and its first character upper-cased); any other name stays as it is.
// Pure: reads no file, safe on any thread.
QString title(const QString &file);

} // namespace RenderedReels
