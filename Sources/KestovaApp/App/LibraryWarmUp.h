#pragma once

class QQuickWindow;

// The first recording's pane is made just after the window's first frame, on
// the main thread, which waits meanwhile for the libraries it needs: the QML
// plugins of the controls and the player it imports (loaded by the QML type
// loader as it reads the pane), and the media backend (Qt's plugin and the
// libav and codec libraries it links, loaded when the player is made). A
// worker loads them ahead, so the pane finds them mapped.
namespace LibraryWarmUp {

// On pool threads, keeping them loaded, once `window` has swapped its first
// frame: the plugins of the QML modules the pane imports beyond the window's,
// as their qmldir files in Qt's QML folder name them, and the media backend
// QT_MEDIA_BACKEND names, from Qt's plugin folder. Before the first frame
// they only slowed it: a library is loaded under the loader's one lock, and
// the main thread and the render thread load their own meanwhile. A backend
// or module that is not there is passed over.
void start(QQuickWindow *window);

} // namespace LibraryWarmUp
