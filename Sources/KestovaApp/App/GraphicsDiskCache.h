#pragma once

#include <QString>

// Mesa keeps the shaders it compiles in files under the user's cache folder
// and writes its index of them through a shared mapping of a file there,
// made sparse. On a disk that can't back a page of that mapping when it is
// first written (no room left), the write kills the process with SIGBUS, on
// the render thread, where no error can be answered. A full disk must not
// take the window with it, whether it is full at the start or fills while
// the window is up: when the disk under that folder has (next to) no room,
// the driver keeps its compiled shaders in memory only, for this process;
// otherwise the index is given every page it can write before the driver
// maps it. Qt's own caches (the QML and shader caches) write their files
// with plain writes, which fail with ENOSPC and are made again later.
namespace GraphicsDiskCache {

// The folder Mesa keeps its shader cache in: MESA_SHADER_CACHE_DIR (or the
// older MESA_GLSL_CACHE_DIR) when set, else the user's cache folder
// (XDG_CACHE_HOME, else ~/.cache).
QString folder();

// Before the application object, which loads the driver. When the disk
// under `folder()` is full (DiskRoom::full), or the index can't be given
// its pages, turns Mesa's disk cache off (MESA_SHADER_CACHE_DISABLE, and
// the older MESA_GLSL_CACHE_DISABLE) and returns true. Otherwise allocates
// the index's holes (its contents kept), making the index when there is
// none yet. An index of another size is another Mesa's, and left alone.
bool prepare();

} // namespace GraphicsDiskCache
