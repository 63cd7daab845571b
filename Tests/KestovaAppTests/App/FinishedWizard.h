#pragma once

#include "App/OnboardedDefaults.h"
#include "State/Workspace.h"
#include "TestFiles.h"

// The wizard is done in the current home: the pipeline counts as set up, the
// main window shows at once, and nothing runs on its own.
inline void finishWizard(const QString &applicationId = QStringLiteral("com.veltrano.kestovacontent"))
{
    writeFile(Workspace::root() + QStringLiteral("/pipeline/venv/.kestova-ready-2"), {});
    storeOnboardedDefaults(applicationId);
}
