#pragma once

// The windowed program: one instance per session, its window (hidden with
// "--background" until the program is activated), the subsystems started in
// order. Runs the event loop until Quit; closing the window does not end it.
namespace AppShell {

int run(int &argc, char **argv);

} // namespace AppShell
