// The main of every suite: a QApplication (offscreen unless a test run asks
// for a display) so that timers, sockets, D-Bus and widgets all work.

#include <QApplication>

#include <gmock/gmock.h>

#include <iostream>

namespace {

// A run (a CTest wrapper's filter) in which every test skipped and none
// failed says so in a line of its own, which the wrapper's
// SKIP_REGULAR_EXPRESSION turns into a skip in CTest's summary. Where only
// some skipped, Google Test's own list at the end names them.
class SkippedRunReport final : public ::testing::EmptyTestEventListener
{
    void OnTestProgramEnd(const ::testing::UnitTest &run) override
    {
        if (run.skipped_test_count() > 0 && run.successful_test_count() == 0 && run.failed_test_count() == 0)
            std::cout << "None of these tests ran: every one skipped." << std::endl;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The media backend the program's entry chooses (Entry::chooseQtSettings).
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkippedRunReport);
    return RUN_ALL_TESTS();
}
