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

TEST(Entry, ChoosesItsQtSettingsUnlessTheEnvironmentNamesThem)
{
    const struct
    {
        const char *name;
        QByteArray chosen, named;
    } settings[] = {
        {"QT_MEDIA_BACKEND", QByteArrayLiteral("ffmpeg"), QByteArrayLiteral("gstreamer")},
        {"QSG_ATLAS_WIDTH", QByteArrayLiteral("512"), QByteArrayLiteral("1024")},
        {"QSG_ATLAS_HEIGHT", QByteArrayLiteral("512"), QByteArrayLiteral("256")},
    };
    // Each choice also sets the others: all are put back afterwards.
    const ScopedVariable kept[] = {{"QT_MEDIA_BACKEND", qgetenv("QT_MEDIA_BACKEND")},
                                   {"QSG_ATLAS_WIDTH", qgetenv("QSG_ATLAS_WIDTH")},
                                   {"QSG_ATLAS_HEIGHT", qgetenv("QSG_ATLAS_HEIGHT")}};
    for (const auto &setting : settings) {
        SCOPED_TRACE(setting.name);
        {
            ScopedVariable unset(setting.name, QByteArray());
            Entry::chooseQtSettings();
            EXPECT_EQ(qgetenv(setting.name), setting.chosen);
        }
        ScopedVariable named(setting.name, setting.named);
        Entry::chooseQtSettings();
        EXPECT_EQ(qgetenv(setting.name), setting.named);
    }
}

} // namespace
