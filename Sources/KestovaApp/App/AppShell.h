#pragma once

#include <QString>

class AppContext;
class QQmlApplicationEngine;

// The windowed program: one instance per session, its window (hidden with
// "--background" until the program is activated), the subsystems started in
// order. Runs the event loop until Quit; closing the window does not end it.
namespace AppShell {

int run(int &argc, char **argv);

// The brand's fonts from the resource bundle that goes with the executable
// in `executableDir`; without a bundle, the system's (and a log line).
void registerFonts(const QString &executableDir);

// The views over `context`: the image providers, then the main window,
// made hidden.
void loadMainWindow(QQmlApplicationEngine &engine, AppContext &context);

} // namespace AppShell
