#pragma once

#include <QStringList>

// The process entry: the windowed program, or one of the two headless runs
// of the scheduler, chosen from the command line before anything else.
namespace Entry {

enum class LaunchMode { windowed, schedulerPass, schedulerSelfTest };

// "--scheduler-selftest" anywhere wins over "--run-scheduler"; either is
// recognised only as a whole, exact argument. Anything else is windowed.
LaunchMode mode(const QStringList &arguments);

// The process-wide Qt settings the program chooses, each unless the
// environment already names it, for this program only (the programs it
// starts get the user's environment); before the application object,
// which reads them:
// - the FFmpeg media backend (QT_MEDIA_BACKEND): Qt 6.4 would pick
//   GStreamer, which cannot link a pipeline without plugin packages the
//   program does not need otherwise;
// - a 512 × 512 texture atlas (QSG_ATLAS_WIDTH, QSG_ATLAS_HEIGHT): the views'
//   small images (symbols, the rail's stills) fit in it, where Qt's default
//   is the window's size rounded up to powers of two (2048 × 1024 for the
//   main window), 8 MB that a software renderer allocates and clears before
//   the first frame. Images too large for it, or beyond a full atlas, get
//   textures of their own.
void chooseQtSettings();

// Runs the program in its mode and returns the process's status: the
// headless modes need neither a display nor a session bus.
int main(int argc, char **argv);

} // namespace Entry
