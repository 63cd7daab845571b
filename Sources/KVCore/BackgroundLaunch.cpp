#include "BackgroundLaunch.h"

namespace BackgroundLaunch {

QString flag()
{
    return QStringLiteral("--background");
}

bool isBackground(const QStringList &arguments)
{
    return arguments.contains(flag(), Qt::CaseSensitive);
}

bool startPipelineAtLaunch(bool /*background*/, bool onboardingComplete)
{
    return onboardingComplete;
}

bool hideWindowAtLaunch(bool background)
{
    return background;
}

} // namespace BackgroundLaunch
