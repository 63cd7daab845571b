#include "RecorderError.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct MessageCase
{
    const char *name;
    RecorderError error;
    const char16_t *expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MessageCase &value, std::ostream *os)
{
    *os << value.name;
}

class RecorderErrorMessage : public testing::TestWithParam<MessageCase>
{
};

TEST_P(RecorderErrorMessage, ReadsAsTheUserSeesIt)
{
    EXPECT_EQ(GetParam().error.userMessage(), QString::fromUtf16(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, RecorderErrorMessage,
    testing::Values(
        MessageCase{"runtime", RecorderError::sessionRuntimeFailure(QStringLiteral("device lost")),
                    u"Capture stopped: device lost"},
        MessageCase{"remux",
                    RecorderError::remuxFailed(QStringLiteral("Could not create a passthrough export session.")),
                    u"Converting to MP4 failed: Could not create a passthrough export session."},
        MessageCase{"stoppedUnexpectedly", RecorderError::recordingStoppedUnexpectedly(QStringLiteral("disk full")),
                    u"Recording stopped on its own (disk full)."},
        MessageCase{"stalled", RecorderError::stalled(10), u"Nothing was written for 10 s."},
        MessageCase{"alreadyRecording", RecorderError::alreadyRecording(), u"Already recording."},
        MessageCase{"notRecording", RecorderError::notRecording(), u"Not recording."},
        MessageCase{"noInputs", RecorderError::noInputsAvailable(), u"No camera or microphone could be opened."},
        MessageCase{"videoInput", RecorderError::cannotAddVideoInput(), u"The camera could not be opened."},
        MessageCase{"audioInput", RecorderError::cannotAddAudioInput(), u"The microphone could not be opened."},
        MessageCase{"output", RecorderError::cannotAddOutput(), u"The capture session could not write a file."},
        MessageCase{"noFrames", RecorderError::noFramesReceived(), u"The camera delivered no frames."},
        MessageCase{"noSound", RecorderError::noSoundReceived(), u"The microphone delivered no sound."}),
    [](const testing::TestParamInfo<MessageCase> &info) { return std::string(info.param.name); });

TEST(RecorderError, EqualOnlyWhenKindAndPayloadMatch)
{
    EXPECT_EQ(RecorderError::stalled(10), RecorderError::stalled(10));
    EXPECT_NE(RecorderError::stalled(10), RecorderError::stalled(11));
    EXPECT_NE(RecorderError::sessionRuntimeFailure(QStringLiteral("a")),
              RecorderError::sessionRuntimeFailure(QStringLiteral("b")));
    EXPECT_NE(RecorderError::sessionRuntimeFailure(QStringLiteral("a")),
              RecorderError::remuxFailed(QStringLiteral("a")));
    EXPECT_EQ(RecorderError::notRecording(), RecorderError::notRecording());
}

} // namespace
