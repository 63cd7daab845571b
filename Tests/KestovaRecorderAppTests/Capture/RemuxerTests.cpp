#include "Capture/Remuxer.h"

#include "MediaFiles.h"
#include "Platform/DiagnosticLog.h"
#include "QtPrinters.h"
#include "TempHome.h"

#include <QFile>
#include <QFileInfo>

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

TEST_F(RemuxerFiles, KeepsTheMovieWhenTheCopyComesOutShort)
{
    // Cut inside the last fragments' media data: the file's index still
    // promises the whole length, the packets stop early.
    const QString whole = home.path(QStringLiteral("whole.mov"));
    ASSERT_TRUE(makeCaptureLikeMovie(whole, 12));
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile cut(mov);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(source.read(source.size() / 2));
    cut.close();

    const std::optional<RecorderError> error = Remuxer::remuxToMP4(mov, mp4);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), RecorderError::Kind::remuxFailed);
    EXPECT_TRUE(QFile::exists(mov));
    EXPECT_TRUE(QFile::exists(mp4));
    const auto output = readMedia(mp4);
    const auto kept = readMedia(mov);
    ASSERT_TRUE(output && kept);
    EXPECT_EQ(error->text(), Remuxer::shorterText(kept->durationSeconds, output->durationSeconds));
    EXPECT_LT(std::trunc(output->durationSeconds), std::trunc(kept->durationSeconds));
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
