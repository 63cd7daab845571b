#pragma once

#include <QString>

// Mesa keeps the shaders it compiles in files under a cache folder and
// writes its index of them through a shared mapping of a file there. A page
// of that mapping that has no block on the disk yet (a hole: Debian's Mesa
// stretches an index of another size than its own with ftruncate) needs one
// when it is first written; on a full disk that write kills the process
// with SIGBUS, on the render thread, where no error can be answered. A full
// disk must not take the window with it, whether it is full at the start or
// fills while the window is up.
//
// So the driver keeps its cache in a folder of this program's own, named
// in the environment before the driver loads, whose index is given every
// page before the driver maps it; when that can't be done, the driver
// keeps its compiled shaders in memory only, for this process. The folder
// the user's other programs share is never touched; a folder the user
// names for the driver (MESA_SHADER_CACHE_DIR) is kept, and guarded alike.
// What is set is this program's alone: the programs it starts get the
// user's environment (KVSupport::UserEnvironment). Qt's own caches (the
// QML and shader caches) write their files with plain writes, which fail
// with ENOSPC and are made again later.
namespace GraphicsDiskCache {

// The program's own folder for the driver's cache: "Kestova Content
// System" in the user's cache folder (XDG_CACHE_HOME, else ~/.cache); the
// driver keeps its files in mesa_shader_cache there.
QString folder();

// Before the application object, which loads the driver. Points the driver
// (MESA_SHADER_CACHE_DIR) at `folder()`, unless the user named a folder of
// their own for it (by that name, or by the older MESA_GLSL_CACHE_DIR when
// that isn't set), and backs its index whole there: one of this driver's
// size keeps its keys, any other (another version's, or a damaged one) is
// replaced by an empty one, and one is made when there is none. When the
// disk there is full (DiskRoom::full), or the index can't be backed whole,
// turns the driver's disk cache off (MESA_SHADER_CACHE_DISABLE) and returns
// true. Touches nothing when the user turned that cache off.
bool prepare();

// Once the driver has started (it makes and maps its index as it starts):
// an index that a driver of another index size stretched to its own size
// is given the blocks its holes lack. Does nothing where the cache is off
// or the index is whole.
void backDriverIndex();

} // namespace GraphicsDiskCache
