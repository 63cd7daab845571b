#pragma once

#include <QString>
#include <QStringList>

// The "--background" start: the window stays hidden, everything else starts
// as usual. Pure decisions, read by the application shell.
namespace BackgroundLaunch {

// "--background".
QString flag();

// True when any argument equals the flag exactly (the program path
// included); no "=value" form, no other letter case.
bool isBackground(const QStringList &arguments);

// The automatic pipeline starts while launching exactly when the wizard has
// been finished; a background start changes nothing here.
bool startPipelineAtLaunch(bool background, bool onboardingComplete);

// The main window is hidden at launch exactly for a background start.
bool hideWindowAtLaunch(bool background);

} // namespace BackgroundLaunch
