#include "Capture/LibavLog.h"

#include "Platform/DiagnosticLog.h"

#include "TempHome.h"
#include "TestFiles.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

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
        // Back to the process's own log before this one goes away.
        LibavLog::install(DiagnosticLog::shared());
    }
    const QString text = QString::fromUtf8(readFile(home.path(QStringLiteral("logs/recorder.log"))));
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << text.toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(u" libav: queue input is backward in time")) << text.toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(u" libav: could not write header: No space left on device")) << text.toStdString();
}
