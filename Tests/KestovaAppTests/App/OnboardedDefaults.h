#pragma once

#include "UserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The user defaults of someone who finished the first-run wizard and turned
// automatic transcription and discovery off: the real program then starts
// its pipeline, and nothing runs on its own while a test drives it.
inline void storeOnboardedDefaults(const QString &applicationId)
{
    UserDefaults defaults = UserDefaults::standard(applicationId);
    defaults.setValue(QStringLiteral("onboarding.v1"),
                      QJsonObject{{QStringLiteral("current"), QStringLiteral("complete")},
                                  {QStringLiteral("completed"), QJsonArray()},
                                  {QStringLiteral("complete"), true}});
    defaults.setValue(QStringLiteral("autoTranscribe"), false);
    defaults.setValue(QStringLiteral("autoFindReels"), false);
}
