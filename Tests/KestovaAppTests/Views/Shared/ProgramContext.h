#pragma once

#include "App/AppContext.h"
#include "State/WorkspaceSetupRunner.h"
#include "Updates/FakeUpdateEngine.h"

#include <QCoreApplication>

// The program's context (QML's `App`), for views that reach it themselves,
// such as the recorder's chip in the sidebar, with a set-up that succeeds at
// once and an update engine that asks no update host. Made after the
// fixture's home, so that it lives there.
class ProgramContext
{
protected:
    WorkspaceSetupRunner setup{[](const Workspace::SetupProgress &) { return std::optional<Workspace::SetupError>{}; }};
    AppContext context{
        false, QStringLiteral("1.0.0"), QCoreApplication::applicationDirPath(), setup,
        std::make_shared<FakeUpdateEngine>(Updates::CheckResult{.outcome = Updates::CheckResult::Outcome::NoUpdate})};
};
