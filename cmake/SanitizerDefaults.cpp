// The sanitizers' defaults of every executable of a KESTOVA_SANITIZE build.
// The runtimes ask for these functions at start; the environment
// (ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS) still overrides them.

#include <dlfcn.h>

namespace {

// Mesa unloads its software rasteriser when the last GL context goes, so
// what it leaked is then reported from an "unknown module", which no
// suppression can name. Held for the life of the process, its leaks keep
// their library's name and the suppression below applies.
[[gnu::constructor]] void holdSoftwareRasteriser()
{
    for (const char *driver :
         {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so"}) {
        if (dlopen(driver, RTLD_NOW | RTLD_NODELETE))
            return;
    }
}

} // namespace

extern "C" {

const char *__asan_default_options()
{
    // Child processes (the pipeline's Python, ffmpeg) are not ours to check.
    // No strict_string_checks: it takes strndup() of a buffer without a
    // terminating NUL, which is valid C, for an overflow, and libxkbcommon-x11
    // does just that with the X server's keymap, so every program on X would
    // stop at start.
    // The slow unwinder at each allocation: Qt's libraries keep no frame
    // pointers, so the fast one ends an allocation's stack inside them, and a
    // suppression that names its caller (QQuickWindow::grabWindow below)
    // never matches. It costs a view test about half its time again.
    return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:fast_unwind_on_malloc=0";
}

const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}

// Leaks at exit in the system's libraries, which keep their caches and
// singletons for the life of the process: not ours to mend.
const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libgallium\n"
           "leak:swrast_dri.so\n"
           "leak:libpulse.so\n"
           "leak:libpulsecommon\n"
           "leak:libgst\n"
           "leak:libasound.so\n"
           // Qt's FFmpeg media plugin hands each player's input an options
           // dictionary and never frees it. libavutil keeps no frame
           // pointers, so the report's stack ends inside it and can't be
           // told by caller; our own libav objects are freed by the
           // LibavHandles deleters.
           "leak:libavutil.so\n"
           // A window grabbed without ever being shown (the view tests' PNGs)
           // is drawn by a render context Qt makes for the grab alone; the
           // textures it makes there for Image items stay in that context's
           // cache, with the images (and their paint engines) they hold. The
           // program itself never grabs a window.
           "leak:QQuickWindow::grabWindow\n";
}

} // extern "C"
