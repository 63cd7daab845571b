#pragma once

#include <QStringList>

// The process entry: the windowed program, or one of the two headless runs
// of the scheduler, chosen from the command line before anything else.
namespace Entry {

enum class LaunchMode { windowed, schedulerPass, schedulerSelfTest };

// "--scheduler-selftest" anywhere wins over "--run-scheduler"; either is
// recognised only as a whole, exact argument. Anything else is windowed.
LaunchMode mode(const QStringList &arguments);

// Chooses the FFmpeg media backend unless QT_MEDIA_BACKEND already names
// one; before the application object, which fixes the backend. Qt 6.4
// would pick GStreamer, which cannot link a pipeline without the plugin
// packages the program does not need otherwise.
void chooseMediaBackend();

// Runs the program in its mode and returns the process's status: the
// headless modes need neither a display nor a session bus.
int main(int argc, char **argv);

} // namespace Entry
