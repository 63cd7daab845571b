#include "ChatCommand.h"

#include <gtest/gtest.h>

namespace {

TEST(ChatCommandTest, DecidesInOrder)
{
    using K = ChatCommand::Kind;
    const QString request = ChatCommand::analysisRequest(QStringLiteral("call.mp4"), QStringLiteral("call"));
    const struct
    {
        const char *text;
        K kind;
    } cases[] = {
        {"", K::Nothing},
        {" \t ", K::Nothing},
        // Line breaks are not blanks here: no command, the fixed answer.
        {"\n\n", K::None},
        {" REPROCESS\n", K::Rediscover},
        {"reprocess", K::None}, // the command is case-sensitive
        {"More CLIPS please", K::FreeRequest},
        {"SHORTS", K::FreeRequest},
        {"thanks", K::None},
        // A render request typed by hand is no command of the chat.
        {"RENDER_APPROVED A", K::None},
        {"  Recording x.mp4. Analyze for new reels.\n", K::AnalysisRequest},
        {"Recording x.mp4 please", K::None},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ChatCommand::of(QString::fromUtf8(c.text)), c.kind) << c.text;
    }
    EXPECT_EQ(ChatCommand::of(request), K::AnalysisRequest);
}

TEST(ChatCommandTest, AnalysisRequestText)
{
    EXPECT_EQ(ChatCommand::analysisRequest(QStringLiteral("2026-03-05 call.part2.mov"),
                                           QStringLiteral("2026-03-05 call.part2")),
              QStringLiteral("Recording 2026-03-05 call.part2.mov. Analyze for new reels. The transcript is ready in "
                             "jobs/2026-03-05 call.part2/ — use it, don't transcribe again."));
}

} // namespace
