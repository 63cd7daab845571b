#include "State/PipelineRunner.h"

#include "QtPrinters.h"
#include "State/AppState.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

QByteArray aiLog()
{
    return readFile(AppState::shared().root + QStringLiteral("/ai-errors.log"));
}

TEST(PipelineRunner, ExecFailureRule)
{
    TempHome home;
    struct Case
    {
        const char *name;
        QString script;
        std::optional<QString> message; // none: success
    };
    const QString fixed = PipelineRunner::fixedFailureMessage;
    const Case cases[] = {
        {"error output of a success", QStringLiteral("echo fine; echo noise >&2"), std::nullopt},
        {"reason on standard output", QStringLiteral("echo 'ERROR: from stdout'; exit 1"),
         QStringLiteral("from stdout")},
        {"blank lines first", QStringLiteral("printf '\\n\\nERROR: no transcript\\n' >&2; exit 1"),
         QStringLiteral("no transcript")},
        {"lower case prefix", QStringLiteral("echo 'error: x' >&2; exit 1"), fixed},
        {"no blank after the colon", QStringLiteral("echo 'ERROR:x' >&2; exit 1"), fixed},
        {"a traceback further down",
         QStringLiteral("printf 'ERROR: x\\nTraceback (most recent call last)\\n' >&2; exit 1"), fixed},
        {"long reason", QStringLiteral("printf 'ERROR: '; printf '%1000s' | tr ' ' r; exit 2"),
         QString(400, QLatin1Char('r'))},
        {"killed", QStringLiteral("kill -9 $$"), fixed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result =
            PipelineRunner::exec(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), c.script}, home.home());
        if (!c.message) {
            ASSERT_TRUE(std::holds_alternative<PipelineRunner::Output>(result));
            EXPECT_EQ(std::get<PipelineRunner::Output>(result).out, QStringLiteral("fine\n"));
            EXPECT_EQ(std::get<PipelineRunner::Output>(result).err, QStringLiteral("noise\n"));
        } else {
            ASSERT_TRUE(std::holds_alternative<PipelineRunner::Failure>(result));
            EXPECT_EQ(std::get<PipelineRunner::Failure>(result).message, *c.message);
        }
    }
}

TEST(PipelineRunner, ExecLogsTheTailAndNothingForAMissingProgram)
{
    TempHome home;
    const auto missing =
        PipelineRunner::exec(home.path(QStringLiteral("no-such-python")), {QStringLiteral("x")}, home.home());
    ASSERT_TRUE(std::holds_alternative<PipelineRunner::Failure>(missing));
    EXPECT_FALSE(std::get<PipelineRunner::Failure>(missing).message.isEmpty());
    EXPECT_TRUE(aiLog().isEmpty());

    PipelineRunner::exec(QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"),
                          QStringLiteral("printf 'h%.0s' $(seq 2000) >&2; printf 't%.0s' $(seq 3000) >&2; exit 1")},
                         home.home());
    const QByteArray log = aiLog();
    EXPECT_TRUE(log.contains("] other\n/bin/sh -c: " + QByteArray(3000, 't') + "\n\n")) << log.left(200).toStdString();
    EXPECT_FALSE(log.contains("ht"));
}

} // namespace
