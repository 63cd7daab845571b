#include "Views/Setup/WizardSteps.h"

#include "Views/Setup/Onboarding.h"

WizardSteps::WizardSteps(QObject *parent) : QObject(parent) {}

WizardSteps *WizardSteps::create(QQmlEngine *, QJSEngine *)
{
    return new WizardSteps; // owned by the engine
}

QString WizardSteps::eyebrow(const QString &step, bool inSettings) const
{
    const QList<Onboarding::Step> &steps = Onboarding::steps();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps[i].id != step)
            continue;
        if (inSettings)
            return steps[i].title;
        return QStringLiteral("Step %1 of %2 \u00b7 %3").arg(i + 1).arg(steps.size()).arg(steps[i].title);
    }
    return {};
}

QString WizardSteps::headline(const QString &step) const
{
    for (const Onboarding::Step &s : Onboarding::steps()) {
        if (s.id == step)
            return s.headline;
    }
    return {};
}

QString WizardSteps::completeSubtitle(bool hasService, bool autoContent) const
{
    if (!hasService)
        return QStringLiteral("Kestova Content System is ready to record your calls and transcribe them on this "
                              "computer. Turning them into reels and posts needs the Kestova service, and this copy "
                              "has no address for it (\"apiURL\" in the bundle's config.json).");
    if (!autoContent)
        return QStringLiteral("Kestova Content System is ready to turn your calls into reels and posts: after a call, "
                              "click Discover content to make them.");
    return QStringLiteral("Kestova Content System is ready to turn your calls into reels and posts. Your next call is "
                          "already content.");
}
