#include "MenuBarIconState.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(MenuBarIconState, StateAndStatusLine)
{
    const QString setupMessage = u"Setup needs attention (see Permissions and Setup)"_s;
    const QString idleLine = u"Idle · watching for calls"_s;
    const struct
    {
        const char *name;
        bool recording;
        std::optional<QString> recordingError;
        bool setupProblem;
        MenuBarIconState state;
        QString line;
    } cases[] = {
        {"nothing", false, std::nullopt, false, MenuBarIconState::idle(), idleLine},
        {"recording despite an old error", true, u"Disk full"_s, true, MenuBarIconState::recording(), idleLine},
        {"error wins over setup", false, u"Disk full"_s, true, MenuBarIconState::error(u"Disk full"_s),
         u"Error: Disk full"_s},
        {"empty error counts", false, QString(), false, MenuBarIconState::error(QString()), u"Error: "_s},
        {"setup problem", false, std::nullopt, true, MenuBarIconState::error(setupMessage),
         u"Error: "_s + setupMessage},
    };
    for (const auto &row : cases) {
        const MenuBarIconState state =
            MenuBarIconStateMapper::state(row.recording, row.recordingError, row.setupProblem);
        EXPECT_EQ(state, row.state) << row.name;
        EXPECT_EQ(state.isAnimated(), row.recording) << row.name;
        EXPECT_EQ(MenuBarIconStateMapper::statusLine(state, idleLine), row.line) << row.name;
    }
}

} // namespace
