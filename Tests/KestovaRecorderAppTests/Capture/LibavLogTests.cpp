#include "Capture/LibavLog.h"

#include "Platform/DiagnosticLog.h"

#include "TempHome.h"
#include "TestFiles.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <string>

TEST(LibavLog, WarningsAndWorseGoToTheDiagnosticLogOneLineEach)
{
    TempHome home;
    {
        DiagnosticLog log(home.path(QStringLiteral("logs")), QStringLiteral("recorder.log"), 5'000'000);
        LibavLog::install(log);
        av_log(nullptr, AV_LOG_WARNING, "queue input is backward in time\n");
        av_log(nullptr, AV_LOG_INFO, "frame I:1 Avg QP:20.00 size: 1000\n");
        av_log(nullptr, AV_LOG_ERROR, "could not write ");
        av_log(nullptr, AV_LOG_ERROR, "header: %s\n", "No space left on device");
        av_log(nullptr, AV_LOG_DEBUG, "probing\n");
        for (int i = 0; i < 3; ++i)
            av_log(nullptr, AV_LOG_WARNING, "non-monotonic timestamps\n");
        av_log(nullptr, AV_LOG_FATAL, "%s\n", std::string(3000, 'x').c_str());
        // Back to the process's own log before this one goes away.
        LibavLog::install(DiagnosticLog::shared());
    }
    const QString text = QString::fromUtf8(readFile(home.path(QStringLiteral("logs/recorder.log"))));
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << text.toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(u" libav: queue input is backward in time")) << text.toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(u" libav: could not write header: No space left on device")) << text.toStdString();
    // Repeats are counted, and an overlong message is cut, not run on.
    EXPECT_TRUE(lines.at(2).endsWith(u" libav: non-monotonic timestamps")) << text.toStdString();
    EXPECT_TRUE(lines.at(3).endsWith(u" libav: last message repeated 2 times")) << text.toStdString();
    EXPECT_TRUE(lines.at(4).contains(u" libav: xxxx")) << text.toStdString();
    EXPECT_LT(lines.at(4).size(), 1100);
}
