#include "Capture/FragmentedMovie.h"

#include "TempHome.h"
#include "TestFiles.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A top-level box of `payload` bytes (64-bit size when asked).
QByteArray box(const char *type, qsizetype payload, bool largeSize = false)
{
    QByteArray bytes;
    if (largeSize) {
        bytes += QByteArray(4, '\0');
        bytes[3] = 1;
        bytes += type;
        QByteArray size(8, '\0');
        qToBigEndian<quint64>(quint64(16 + payload), size.data());
        bytes += size;
    } else {
        QByteArray size(4, '\0');
        qToBigEndian<quint32>(quint32(8 + payload), size.data());
        bytes += size + type;
    }
    return bytes + QByteArray(payload, 'x');
}

const QByteArray header = box("ftyp", 12) + box("moov", 200);
const QByteArray fragment = box("moof", 100) + box("mdat", 1000);

struct LayoutCase
{
    const char *name;
    QByteArray bytes;
    // Bytes the whole part holds; -1: no layout at all.
    qsizetype wholeBytes;
    FragmentedMovie::Tail tail;
};

void PrintTo(const LayoutCase &value, std::ostream *os)
{
    *os << value.name;
}

class FragmentedMovieLayout : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(FragmentedMovieLayout, FindsTheEndOfTheLastWholeFragment)
{
    const TempHome home;
    const QString path = home.path(QStringLiteral("call.mov"));
    writeFile(path, GetParam().bytes);

    const std::optional<FragmentedMovie::Layout> layout = FragmentedMovie::layoutOf(path);

    if (GetParam().wholeBytes < 0) {
        EXPECT_EQ(layout, std::nullopt);
        return;
    }
    const FragmentedMovie::Layout expected{
        .sizeBytes = GetParam().bytes.size(), .wholeBytes = GetParam().wholeBytes, .tail = GetParam().tail};
    EXPECT_EQ(layout, expected);
}

using Tail = FragmentedMovie::Tail;
const qsizetype twoFragments = header.size() + 2 * fragment.size();

INSTANTIATE_TEST_SUITE_P(
    Movies, FragmentedMovieLayout,
    testing::Values(
        LayoutCase{"headerOnly", header, header.size(), Tail::none},
        LayoutCase{"wholeFragments", header + fragment + fragment, twoFragments, Tail::none},
        LayoutCase{"wholeBoxAfterTheFragments", header + fragment + box("mfra", 20),
                   header.size() + fragment.size() + 28, Tail::none},
        LayoutCase{"largeSizedSamples", header + box("moof", 100) + box("mdat", 1000, true), header.size() + 108 + 1016,
                   Tail::none},
        LayoutCase{"startOfABoxHeader", header + fragment + fragment + QByteArray("\0\0\x01", 3), twoFragments,
                   Tail::unusable},
        LayoutCase{"startOfALargeSize", header + fragment + fragment + box("mdat", 0, true).left(12), twoFragments,
                   Tail::unusable},
        LayoutCase{"indexCutOff", header + fragment + fragment + box("moof", 100).left(50), twoFragments,
                   Tail::unusable},
        LayoutCase{"indexWithoutItsSamples", header + fragment + fragment + box("moof", 100), twoFragments,
                   Tail::unusable},
        LayoutCase{"indexAndTheStartOfASamplesHeader", header + fragment + box("moof", 100) + box("mdat", 10).left(6),
                   header.size() + fragment.size(), Tail::unusable},
        LayoutCase{"indexAndSamplesHeaderOnly", header + fragment + box("moof", 100) + box("mdat", 10).left(8),
                   header.size() + fragment.size(), Tail::unusable},
        LayoutCase{"indexAndSomeSamples", header + fragment + box("moof", 100) + box("mdat", 1000).left(300),
                   header.size() + fragment.size(), Tail::unfinishedFragment},
        LayoutCase{"samplesWithoutAnIndex", header + fragment + box("mdat", 1000).left(300),
                   header.size() + fragment.size(), Tail::unusable},
        // Not a capture this recorder wrote, or not one that can be judged.
        LayoutCase{"headerCutOff", box("ftyp", 12) + box("moov", 200).left(100), -1, Tail::none},
        LayoutCase{"noHeader", box("ftyp", 12) + fragment, -1, Tail::none},
        LayoutCase{"boxSmallerThanItsHeader", header + QByteArray("\0\0\0\x04moof", 8) + fragment, -1, Tail::none},
        LayoutCase{"moreCutOffThanOneWrite", header + box("free", 20 * 1024 * 1024).left(17 * 1024 * 1024), -1,
                   Tail::none},
        LayoutCase{"notAMovie", QByteArray(4096, 'x'), -1, Tail::none}),
    [](const testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

TEST(FragmentedMovieCut, CutsOnlyWhatNoReaderCanUse)
{
    const TempHome home;
    const QString useless = home.path(QStringLiteral("useless.mov"));
    writeFile(useless, header + fragment + box("moof", 100).left(50));
    const std::optional<FragmentedMovie::Layout> cut = FragmentedMovie::cutUnusableTail(useless);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->tail, Tail::none);
    EXPECT_EQ(readFile(useless), header + fragment);

    // Samples after a whole index stay for the readers that place them.
    const QString unfinished = home.path(QStringLiteral("unfinished.mov"));
    const QByteArray bytes = header + fragment + box("moof", 100) + box("mdat", 1000).left(300);
    writeFile(unfinished, bytes);
    EXPECT_EQ(FragmentedMovie::cutUnusableTail(unfinished)->tail, Tail::unfinishedFragment);
    EXPECT_EQ(readFile(unfinished), bytes);
}

} // namespace
