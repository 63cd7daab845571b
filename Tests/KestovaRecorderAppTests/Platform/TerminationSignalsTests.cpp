#include "Platform/TerminationSignals.h"

#include "QtPrinters.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(TerminationSignals, EachSignalArrivesInTheEventLoopAndTheOldHandlingComesBack)
{
    // A signal ignored before (as under `nohup`) stays ignored.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction hangup = {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &hangup), 0);
    {
        TerminationSignals signals;
        ASSERT_TRUE(signals.isActive());
        QList<int> received;
        QObject::connect(&signals, &TerminationSignals::received, [&](int number) { received.append(number); });

        ::raise(SIGTERM);
        ::raise(SIGINT);
        ::raise(SIGHUP);
        EXPECT_TRUE(received.isEmpty()) << "nothing runs inside the handler";
        ASSERT_TRUE(waitFor([&] { return received.size() >= 2; }));
        EXPECT_EQ(received, (QList<int>{SIGTERM, SIGINT}));
        EXPECT_EQ(TerminationSignals::name(SIGTERM), u"SIGTERM");
        EXPECT_EQ(TerminationSignals::name(SIGINT), u"SIGINT");
        EXPECT_EQ(TerminationSignals::name(SIGHUP), u"SIGHUP");
        EXPECT_EQ(TerminationSignals::name(SIGUSR1), QStringLiteral("signal %1").arg(SIGUSR1));
    }
    struct sigaction after = {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(SIGHUP, &hangup, nullptr);

    // Handled again by a later instance.
    TerminationSignals again;
    bool heard = false;
    QObject::connect(&again, &TerminationSignals::received, [&](int number) { heard = number == SIGTERM; });
    ::raise(SIGTERM);
    EXPECT_TRUE(waitFor([&] { return heard; }));
}
