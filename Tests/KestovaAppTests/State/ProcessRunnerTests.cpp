#include "State/ProcessRunner.h"

#include "QtPrinters.h"
#include "TempHome.h"

#include <gtest/gtest.h>

TEST(ProcessRunner, DrainsBothLargePipesWithExplicitFolderAndEnvironment)
{
    TempHome home;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("ONLY_THIS"), QStringLiteral("yes"));
    // Interleaved megabytes on both pipes: a runner reading one pipe to its
    // end before the other would stall here.
    const ProcessRunner::Result result = ProcessRunner::run(ProcessRunner::Request{
        .program = QStringLiteral("/bin/sh"),
        .arguments = {QStringLiteral("-c"),
                      QStringLiteral(
                          "for i in 1 2 3 4; do head -c 400000 /dev/zero >&2; head -c 400000 /dev/zero; done;"
                          " printf '%s|%s|%s' \"$ONLY_THIS\" \"${HOME:-none}\" \"$(pwd)\" >&2; exit 4")},
        .environment = environment,
        .workingDirectory = home.home(),
    });
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.standardOutput.size(), 1600000);
    EXPECT_TRUE(result.standardError.endsWith((QStringLiteral("yes|none|") + home.home()).toUtf8()));
}

TEST(ProcessRunner, ReportsAStartFailure)
{
    const ProcessRunner::Result result = ProcessRunner::run(ProcessRunner::Request{
        .program = QStringLiteral("/nonexistent/kestova-tool"),
        .arguments = {},
        .environment = ProcessRunner::inheritedEnvironment(),
        .workingDirectory = QStringLiteral("/"),
    });
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.startError, QStringLiteral("Couldn't start /nonexistent/kestova-tool: No such file or directory"));
}

TEST(ProcessRunner, MergesBothOutputsInWritingOrder)
{
    const ProcessRunner::Result result = ProcessRunner::run(ProcessRunner::Request{
        .program = QStringLiteral("/bin/sh"),
        .arguments = {QStringLiteral("-c"), QStringLiteral("echo one; echo two >&2; echo three; exit 3")},
        .environment = ProcessRunner::inheritedEnvironment(),
        .workingDirectory = QStringLiteral("/"),
        .channels = ProcessRunner::Channels::Merged,
    });
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardOutput, QByteArray("one\ntwo\nthree\n"));
    EXPECT_TRUE(result.standardError.isEmpty());
}
