#include "Capture/Remuxer.h"

#include "MediaFiles.h"
#include "Platform/DiagnosticLog.h"
#include "QtPrinters.h"
#include "SmallFileSystem.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

namespace {

struct ShorterCase
{
    const char *name;
    std::optional<double> source;
    std::optional<double> output;
    const char *expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ShorterCase &value, std::ostream *os)
{
    *os << value.name;
}

class RemuxerShorterText : public testing::TestWithParam<ShorterCase>
{
};

TEST_P(RemuxerShorterText, GivesWholeSecondsCutTowardZero)
{
    EXPECT_EQ(Remuxer::shorterText(GetParam().source, GetParam().output), QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Durations, RemuxerShorterText,
    testing::Values(ShorterCase{"fractions", 299.6, 298.2, "MP4 is shorter than the source (298 s of 299 s)"},
                    ShorterCase{"sourceMissing", std::nullopt, 12.5, "MP4 is shorter than the source (12 s of 0 s)"},
                    ShorterCase{"outputMissing", 30.0, std::nullopt, "MP4 is shorter than the source (0 s of 30 s)"},
                    ShorterCase{"notANumber", std::numeric_limits<double>::quiet_NaN(), 4.0,
                                "MP4 is shorter than the source (4 s of 0 s)"},
                    ShorterCase{"infinite", std::numeric_limits<double>::infinity(), 4.0,
                                "MP4 is shorter than the source (4 s of 0 s)"}),
    [](const testing::TestParamInfo<ShorterCase> &info) { return std::string(info.param.name); });

class RemuxerFiles : public testing::Test
{
protected:
    QString diagnosticText()
    {
        DiagnosticLog::shared().flush();
        QFile file(DiagnosticLog::shared().fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TempHome home;
    const QString mov = home.path(QStringLiteral("call.mov"));
    const QString mp4 = home.path(QStringLiteral("call.mp4"));
};

TEST_F(RemuxerFiles, CopiesACompleteMovieAndDeletesTheSource)
{
    ASSERT_TRUE(makeCaptureLikeMovie(mov, 12));
    // A file of an earlier attempt is replaced, never taken for the copy.
    {
        QFile stale(mp4);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
    }

    EXPECT_EQ(Remuxer::remuxToMP4(mov, mp4), std::nullopt);

    EXPECT_FALSE(QFile::exists(mov));
    const auto info = readMedia(mp4);
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->durationSeconds, 12.0, 0.2);
    EXPECT_EQ(info->videoCodec, u"h264");
    EXPECT_EQ(info->audioCodec, u"aac");
    // The index comes before the media data.
    QFile file(mp4);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(64 * 1024);
    ASSERT_GE(head.indexOf("moov"), 0);
    EXPECT_TRUE(head.indexOf("mdat") < 0 || head.indexOf("moov") < head.indexOf("mdat"));

    const QString log = diagnosticText();
    EXPECT_TRUE(log.contains(u" remux start: call.mov exists, ")) << log.toStdString();
    EXPECT_TRUE(log.contains(u" remux done: call.mov 12.0")) << log.toStdString();
}

// Where a capture that stopped writing part way through its second
// fragment (a full disk, a crash) left off. A fragment's samples are the
// picture's first, then the sound's.
struct CutCase
{
    const char *name;
    // Counted from the start of the second fragment's index, from the start
    // of its samples, or back from their end.
    const char *from;
    qint64 bytes;
    // What the .mp4 plays at least: the first fragment's 5 seconds, and of
    // the second what reached the file of both picture and sound.
    double atLeastSeconds;
};

void PrintTo(const CutCase &value, std::ostream *os)
{
    *os << value.name;
}

class RemuxerCutOff : public RemuxerFiles, public testing::WithParamInterface<CutCase>
{
protected:
    // Made once: ffmpeg takes seconds for it.
    static QByteArray twelveSeconds()
    {
        static const QByteArray bytes = [] {
            const QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("whole.mov"));
            return makeCaptureLikeMovie(path, 12) ? readFile(path) : QByteArray();
        }();
        return bytes;
    }
};

// Every whole fragment stays, and of the one cut off what picture and sound
// both hold whole: the copy holds it all, which is a success (not an output
// "shorter than the source", the unfinished fragment's promise), and the
// .mov goes. A file whose last index was cut off opened nowhere; a frame cut
// short decoded damaged, and a picture that ran on past its sound played
// seconds of silence.
TEST_P(RemuxerCutOff, KeepsWhatReachedTheFileWholeInOneMp4)
{
    const QByteArray bytes = twelveSeconds();
    qsizetype index = -1;
    for (int fragment = 0; fragment < 2; ++fragment)
        index = bytes.indexOf("moof", index + 1);
    ASSERT_GT(index, 0);
    const qsizetype samples = bytes.indexOf("mdat", index) - 4;
    qsizetype at = index - 4;
    if (qstrcmp(GetParam().from, "samples") == 0)
        at = samples;
    else if (qstrcmp(GetParam().from, "samplesEnd") == 0)
        at = samples + qFromBigEndian<quint32>(bytes.constData() + samples);
    writeFile(mov, bytes.left(at + GetParam().bytes));

    const std::optional<RecorderError> error = Remuxer::remuxToMP4(mov, mp4);

    EXPECT_FALSE(error) << error->userMessage().toStdString();
    EXPECT_FALSE(QFile::exists(mov));
    const auto output = readMedia(mp4);
    ASSERT_TRUE(output);
    EXPECT_GE(output->durationSeconds, GetParam().atLeastSeconds);
    EXPECT_LT(output->durationSeconds, 10.0);
    EXPECT_EQ(output->videoCodec, u"h264");
    EXPECT_EQ(output->audioCodec, u"aac");
    // Picture and sound end together, within a frame or two.
    EXPECT_NEAR(output->videoSeconds, output->audioSeconds, 0.1);
    EXPECT_EQ(decodingErrors(mp4), QString());
}

INSTANTIATE_TEST_SUITE_P(Cuts, RemuxerCutOff,
                         testing::Values(CutCase{"insideTheIndex", "index", 154, 4.9},
                                         CutCase{"insideTheIndexHeader", "index", 5, 4.9},
                                         CutCase{"indexWithoutSamples", "samples", 4, 4.9},
                                         CutCase{"insideTheFirstFrame", "samples", 1000, 4.9},
                                         CutCase{"insideThePicture", "samples", 100000, 4.9},
                                         CutCase{"insideTheSound", "samplesEnd", -2000, 9.5}),
                         [](const testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

// A copy that can't fit is not begun: it would fill the disk to its last
// byte (others write there too) and fail all the same.
TEST_F(RemuxerFiles, CopyThatCannotFitIsNotBegun)
{
    const QString made = home.path(QStringLiteral("made.mov"));
    ASSERT_TRUE(makeCaptureLikeMovie(made, 6));
    const QString small = home.path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(small));
    const SmallFileSystem disk(small, QFileInfo(made).size() + 256 * 1024);
    if (disk.unavailable())
        GTEST_SKIP() << disk.unavailable()->toStdString();
    const QString movie = small + QStringLiteral("/call.mov");
    ASSERT_TRUE(QFile::copy(made, movie));

    const std::optional<RecorderError> error = Remuxer::remuxToMP4(movie, small + QStringLiteral("/call.mp4"));

    ASSERT_TRUE(error);
    EXPECT_EQ(error->userMessage(), Remuxer::noRoomError().userMessage());

    EXPECT_EQ(readFile(movie), readFile(made));
    EXPECT_FALSE(QFile::exists(small + QStringLiteral("/call.mp4")));
}

// A copy that comes out shorter than its source (here a movie whose header
// promises five times what it holds) is rejected: the .mov stays, and no
// .mp4 is left beside it to pass for the recording.
TEST_F(RemuxerFiles, ShortCopyIsRejectedAndLeavesNoMp4)
{
    ASSERT_TRUE(runFfmpeg(QStringLiteral("-f lavfi -i testsrc2=size=320x240:rate=30 -f lavfi -i sine -t 6 -c:v "
                                         "libx264 -c:a aac -f mov")
                              .split(u' ') +
                          QStringList{mov}));
    QByteArray bytes = readFile(mov);
    // The movie header's duration (version 0: after its version, flags,
    // two dates and time scale) times five.
    const qsizetype duration = bytes.indexOf("mvhd") + 20;
    ASSERT_GT(duration, 20);
    qToBigEndian<quint32>(qFromBigEndian<quint32>(bytes.constData() + duration) * 5, bytes.data() + duration);
    writeFile(mov, bytes);

    const std::optional<RecorderError> error = Remuxer::remuxToMP4(mov, mp4);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), QStringLiteral("MP4 is shorter than the source (6 s of 30 s)"));
    EXPECT_EQ(readFile(mov), bytes);
    EXPECT_FALSE(QFile::exists(mp4));
}

TEST_F(RemuxerFiles, HeaderOnlyMovieHoldsNoFramesAndLeavesNoMp4)
{
    ASSERT_TRUE(makeHeaderOnlyMovie(mov));

    const std::optional<RecorderError> error = Remuxer::remuxToMP4(mov, mp4);

    ASSERT_EQ(error, Remuxer::noFramesError());
    EXPECT_EQ(error->userMessage(), u"Converting to MP4 failed: The recording holds no frames.");
    EXPECT_TRUE(QFile::exists(mov));
    // The copy's header alone does not play: it must not stand beside the
    // .mov under the recording's name.
    EXPECT_FALSE(QFile::exists(mp4));
    EXPECT_TRUE(diagnosticText().contains(u" remux failed: call.mov status=4 no error\n"))
        << diagnosticText().toStdString();
}

TEST_F(RemuxerFiles, RefusesWhatIsNotAMovieAndKeepsIt)
{
    QFile junk(mov);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();

    const std::optional<RecorderError> error = Remuxer::remuxToMP4(mov, mp4);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->userMessage(), u"Converting to MP4 failed: Could not create a passthrough export session.");
    EXPECT_TRUE(QFile::exists(mov));
    EXPECT_FALSE(QFile::exists(mp4));
}

} // namespace
