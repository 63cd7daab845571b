#include "Views/Onboarding.h"

#include "QtPrinters.h"
#include "ScopedVariable.h"
#include "TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(QString::fromUtf8(text));
}

TEST(Onboarding, OnlyAWholeRecordSaysTheWizardIsFinished)
{
    TempHome home;
    UserDefaults defaults(home.path(QStringLiteral("defaults.ini")));
    const struct
    {
        const char *stored;
        bool complete;
    } cases[] = {
        {R"({"current":"recorder","completed":["systemCheck"],"complete":true})", true},
        {R"({"current":"recorder","completed":[],"complete":false})", false},
        {R"({"completed":[],"complete":true})", false},
        {R"({"current":"x","complete":true})", false},
        {R"({"current":"x","completed":[],"complete":"true"})", false},
        {R"({"current":"x","completed":[1],"complete":true})", false},
        {"complete", false}, // a text, not the record
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        defaults.setValue(Onboarding::key(), json(c.stored));
        EXPECT_EQ(Onboarding::storedComplete(defaults), c.complete);
        EXPECT_EQ(Onboarding(defaults).onboardingComplete(), c.complete);
    }
    defaults.remove(Onboarding::key());
    EXPECT_FALSE(Onboarding::storedComplete(defaults));
}

TEST(Onboarding, FinishingIsStoredAndTheResetVariableClearsOnlyWithOne)
{
    TempHome home;
    UserDefaults defaults(home.path(QStringLiteral("defaults.ini")));
    defaults.setValue(QStringLiteral("systemCheck.passedVersion"), QStringLiteral("1.0"));
    Onboarding first(defaults);
    first.setReopened(true);
    first.complete();
    EXPECT_TRUE(first.onboardingComplete());
    EXPECT_FALSE(first.reopened());
    EXPECT_EQ(defaults.value(Onboarding::key()).toObject().value(QStringLiteral("current")), QStringLiteral("updates"));

    for (const char *value : {"true", "01", ""}) {
        const ScopedVariable reset("KESTOVA_RESET_ONBOARDING", value);
        EXPECT_TRUE(Onboarding(defaults).onboardingComplete()) << value;
    }
    {
        const ScopedVariable reset("KESTOVA_RESET_ONBOARDING", "1");
        EXPECT_FALSE(Onboarding(defaults).onboardingComplete());
    }
    EXPECT_FALSE(Onboarding::storedComplete(defaults));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("systemCheck.passedVersion")), QStringLiteral("1.0"));
}

} // namespace
