#include "Capture/FragmentedMovie.h"

#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <unistd.h>

namespace FragmentedMovie {

namespace {

// The most an unfinished write can leave: the capture writes a fragment
// in one go from a buffer of this size. A box said to be larger, cut off,
// is taken for a misread, not for the end of a capture.
constexpr qint64 largestWriteBytes = 16 * 1024 * 1024;

struct BoxHeader
{
    qint64 sizeBytes = 0; // the whole box, header included
    qint64 headerBytes = 0;
    QByteArray type;
};

// The box header at `offset`, none when fewer bytes than a header remain.
// A size of 0 ("to the end of the file") reads as the rest of the file.
std::optional<BoxHeader> readHeader(QFile &file, qint64 offset)
{
    const qint64 remaining = file.size() - offset;
    if (remaining < 8 || !file.seek(offset))
        return std::nullopt;
    const QByteArray bytes = file.read(16);
    if (bytes.size() < 8)
        return std::nullopt;
    BoxHeader header{
        .sizeBytes = qFromBigEndian<quint32>(bytes.constData()), .headerBytes = 8, .type = bytes.mid(4, 4)};
    if (header.sizeBytes == 1) {
        if (bytes.size() < 16)
            return std::nullopt;
        header.sizeBytes = qint64(qFromBigEndian<quint64>(bytes.constData() + 8));
        header.headerBytes = 16;
    } else if (header.sizeBytes == 0) {
        header.sizeBytes = remaining;
    }
    return header;
}

} // namespace

std::optional<Layout> layoutOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();

    Layout layout{.sizeBytes = size, .wholeBytes = 0, .tail = Tail::none};
    bool headerWhole = false;
    // A whole index whose samples have not come yet, and where it begins.
    bool indexPending = false;
    qint64 offset = 0;
    while (offset < size) {
        const std::optional<BoxHeader> box = readHeader(file, offset);
        if (!box) {
            // The start of a box header.
            layout.tail = Tail::unusable;
            break;
        }
        if (box->sizeBytes < box->headerBytes || box->sizeBytes < 0)
            return std::nullopt;
        if (box->sizeBytes > size - offset) {
            // A box cut off: the samples of a whole index are kept; anything
            // else holds nothing a reader can place, unless it is more than
            // one write could have left.
            const bool samplesOfIndex = box->type == "mdat" && indexPending;
            if (samplesOfIndex && size - offset > box->headerBytes)
                layout.tail = Tail::unfinishedFragment;
            else if (samplesOfIndex || size - offset <= largestWriteBytes)
                layout.tail = Tail::unusable;
            else
                return std::nullopt;
            break;
        }
        offset += box->sizeBytes;
        if (box->type == "moov") {
            if (indexPending)
                return std::nullopt;
            headerWhole = true;
            layout.wholeBytes = offset;
        } else if (box->type == "moof") {
            if (!headerWhole || indexPending)
                return std::nullopt;
            indexPending = true;
        } else if (box->type == "mdat" || !indexPending) {
            indexPending = false;
            layout.wholeBytes = offset;
        }
    }
    // An index that is the last thing in the file locates samples that
    // never reached it.
    if (indexPending && layout.tail == Tail::none)
        layout.tail = Tail::unusable;
    if (!headerWhole)
        return std::nullopt;
    return layout;
}

std::optional<Layout> cutUnusableTail(const QString &path)
{
    const std::optional<Layout> layout = layoutOf(path);
    if (!layout || layout->tail != Tail::unusable)
        return layout;
    if (::truncate(QFile::encodeName(path).constData(), layout->wholeBytes) != 0)
        return std::nullopt;
    return Layout{.sizeBytes = layout->wholeBytes, .wholeBytes = layout->wholeBytes, .tail = Tail::none};
}

} // namespace FragmentedMovie
