#pragma once

#include <QtCore/QString>

#include <optional>

// The top-level boxes of a fragmented QuickTime movie as the capture writes
// it: its header (ftyp, moov), then a fragment every 5 seconds, each an
// index of its samples (moof) followed by the samples (mdat), each written
// whole in one go. A capture that stops part way (a full disk, a crash, a
// power cut) leaves its last fragment unfinished, and a file whose last
// index is cut off does not open at all.
namespace FragmentedMovie {

// What follows the movie's last whole fragment.
enum class Tail {
    none,
    // A whole index whose samples are partly there: readers locate the
    // samples that are, so they are kept.
    unfinishedFragment,
    // Bytes that locate no sample: the start of an index or of a box, an
    // index without a byte of its samples, samples without their index.
    unusable,
};

struct Layout
{
    qint64 sizeBytes = 0;
    // The header and every whole fragment (and whole box) after it.
    qint64 wholeBytes = 0;
    Tail tail = Tail::none;

    friend bool operator==(const Layout &, const Layout &) = default;
};

// The layout of the movie at `path`; none when it can't be read, when it
// has no whole header first, or when its boxes don't add up as a movie's
// (then nothing about its end can be said).
std::optional<Layout> layoutOf(const QString &path);

// Cuts the movie at `path` after its last whole fragment when all that
// follows is of no use to a reader (Tail::unusable), so that it opens
// again; anything else is left as it is. Its layout afterwards, none as
// for `layoutOf` or when the cut failed. Only for a file nobody writes to.
std::optional<Layout> cutUnusableTail(const QString &path);

} // namespace FragmentedMovie
