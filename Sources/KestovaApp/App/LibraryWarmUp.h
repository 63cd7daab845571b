#pragma once

// The media backend (Qt's plugin, and the libav and codec libraries it links)
// is loaded the first time a player is made: on the main thread, while the
// first recording's pane is being made, just after the window's first frame.
// Its library is loaded on a worker instead while that frame is drawn, so the
// player finds it mapped and only sets the backend up.
namespace MediaBackendWarmUp {

// Loads the library of the backend QT_MEDIA_BACKEND names, from Qt's plugin
// folder, on a pool thread, and keeps it; nothing when there is none.
void start();

} // namespace MediaBackendWarmUp
