#include "App/Entry.h"

#include "QtPrinters.h"
#include "ScopedVariable.h"

#include <gtest/gtest.h>

namespace {

using Mode = Entry::LaunchMode;

TEST(Entry, TheCommandLineChoosesTheMode)
{
    const struct
    {
        QStringList arguments;
        Mode mode;
    } cases[] = {
        {{QStringLiteral("kestova")}, Mode::windowed},
        {{}, Mode::windowed},
        {{QStringLiteral("kestova"), QStringLiteral("--other")}, Mode::windowed},
        {{QStringLiteral("kestova"), QStringLiteral("--run-scheduler")}, Mode::schedulerPass},
        {{QStringLiteral("kestova"), QStringLiteral("--scheduler-selftest")}, Mode::schedulerSelfTest},
        {{QStringLiteral("kestova"), QStringLiteral("--run-scheduler"), QStringLiteral("--scheduler-selftest")},
         Mode::schedulerSelfTest},
        {{QStringLiteral("kestova"), QStringLiteral("--scheduler-selftest"), QStringLiteral("--run-scheduler")},
         Mode::schedulerSelfTest},
        {{QStringLiteral("kestova"), QStringLiteral("--run-scheduler"), QStringLiteral("--background")},
         Mode::schedulerPass},
        {{QStringLiteral("kestova"), QStringLiteral("--RUN-SCHEDULER")}, Mode::windowed},
        {{QStringLiteral("kestova"), QStringLiteral("--run-scheduler=v")}, Mode::windowed},
        {{QStringLiteral("kestova"), QStringLiteral("--scheduler-selftest=1")}, Mode::windowed},
        {{QStringLiteral("kestova"), QStringLiteral("--run-schedule")}, Mode::windowed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(Entry::mode(c.arguments), c.mode);
    }
}

TEST(Entry, ChoosesTheFfmpegMediaBackendUnlessOneIsNamed)
{
    {
        ScopedVariable unset("QT_MEDIA_BACKEND", QByteArray());
        Entry::chooseMediaBackend();
        EXPECT_EQ(qgetenv("QT_MEDIA_BACKEND"), QByteArrayLiteral("ffmpeg"));
    }
    ScopedVariable named("QT_MEDIA_BACKEND", QByteArrayLiteral("gstreamer"));
    Entry::chooseMediaBackend();
    EXPECT_EQ(qgetenv("QT_MEDIA_BACKEND"), QByteArrayLiteral("gstreamer"));
}

} // namespace
