#pragma once

#include "State/Workspace.h"
#include "TestFiles.h"
#include "UserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>

// The wizard is done in the current home: the main window shows at once,
// and nothing runs on its own (no automatic transcription or discovery).
inline void finishWizard()
{
    writeFile(Workspace::root() + QStringLiteral("/pipeline/venv/.kestova-ready-2"), {});
    UserDefaults defaults = UserDefaults::standard(QStringLiteral("com.veltrano.kestovacontent"));
    defaults.setValue(QStringLiteral("onboarding.v1"),
                      QJsonObject{{QStringLiteral("current"), QStringLiteral("complete")},
                                  {QStringLiteral("completed"), QJsonArray()},
                                  {QStringLiteral("complete"), true}});
    defaults.setValue(QStringLiteral("autoTranscribe"), false);
    defaults.setValue(QStringLiteral("autoFindReels"), false);
}
