// The sanitizers' defaults of every executable of a KESTOVA_SANITIZE build.
// The runtimes ask for these functions at start, each for its own; the
// environment (ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS, TSAN_OPTIONS)
// still overrides them.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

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

// Whether the process was started with QT_QPA_PLATFORM=offscreen. The
// sanitizers ask for their options before the C library has its
// environment (getenv() answers nothing then), so this reads /proc with
// plain system calls and compares by hand: nothing the sanitizers
// intercept runs before they are set up, and none of it is instrumented
// (its checks would read a shadow memory not yet there).
[[gnu::no_sanitize("address", "undefined")]] bool drawsOffscreen()
{
    static char environment[1 << 16];
    const long file = syscall(SYS_openat, AT_FDCWD, "/proc/self/environ", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    long size = 0;
    for (long read = 0; size < long(sizeof environment) - 1 &&
                        (read = syscall(SYS_read, file, environment + size, sizeof environment - 1 - size)) > 0;)
        size += read;
    syscall(SYS_close, file);
    const char wanted[] = "QT_QPA_PLATFORM=offscreen";
    for (long at = 0; at < size;) {
        long i = 0;
        while (wanted[i] && environment[at + i] == wanted[i])
            ++i;
        if (!wanted[i] && !environment[at + i])
            return true;
        while (at < size && environment[at])
            ++at;
        ++at;
    }
    return false;
}

} // namespace

extern "C" {

// Mesa's software rasteriser (llvmpipe, what Xvfb and a machine without a
// GPU draw with) compiles its shaders with LLVM, which hands each one's
// unwind tables to libgcc through __register_frame. libgcc sorts such
// tables at the next unwind, allocating with its own lock held; where each
// allocation unwinds (the slow unwinder, below), that allocation unwinds
// again, waits for the same lock, and the whole program stops at its next
// allocation: a signal unanswered, its window perhaps never mapped. These
// definitions, exported from the executable, come before libgcc's: shader
// code is left without unwind tables, which only shortens a backtrace that
// passes through it (nothing throws through a shader).
void __register_frame(void *) {}
void __deregister_frame(void *) {}

[[gnu::no_sanitize("address", "undefined")]] const char *__asan_default_options()
{
    // Child processes (the pipeline's Python, ffmpeg) are not ours to check.
    // No strict_string_checks: it takes strndup() of a buffer without a
    // terminating NUL, which is valid C, for an overflow, and libxkbcommon-x11
    // does just that with the X server's keymap, so every program on X would
    // stop at start.
    //
    // The slow unwinder at each allocation where Qt draws offscreen (the
    // view tests): Qt's libraries keep no frame pointers, so the fast one
    // ends an allocation's stack inside them, and a suppression that names
    // its caller (QQuickWindow::grabWindow below) never matches. Offscreen,
    // Qt Quick draws in software. On an X server it draws with OpenGL,
    // where Mesa's software rasteriser compiles each shader with LLVM,
    // allocation by allocation: unwinding each of those stalled the render
    // thread, and with it the window, for tens of seconds at a time. There
    // (the programs, the window tests) the fast unwinder, and no grab to
    // suppress.
    if (drawsOffscreen())
        return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:fast_unwind_on_malloc=0";
    return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1";
}

// A race stops the program, as a memory error does under the other build.
// ignore_noninstrumented_modules=1: the system's libraries (Qt, libdbus,
// Mesa, PulseAudio) are not built with ThreadSanitizer, which sees only the
// calls they make into the C library (a free, a wait) and not the futexes
// and atomics inside them that order those calls: Qt's event queue, its
// mutexes, its reference counts. Without it the program stopped at start,
// at Qt freeing a posted event or an X event on another thread than the one
// that made it. With it, what those libraries do themselves is not checked;
// what their calls into the C library order (a lock, a wait) still is, and
// every access of the project's own code is. What it still can't follow:
// a call one thread posts to another (a queued signal, invokeMethod) is
// ordered inside Qt too, so the data such a call carries, written by the
// project's code on one side and read by it on the other, can be reported.
// die_after_fork=0: the programs and the tests start children (systemctl,
// the pipeline, ffmpeg) from a process with many threads, and each child
// runs another program at once. With the default, `kestova` ended with
// "starting new threads after multi-threaded fork is not supported" at its
// first thread after the recorder's status check ran systemctl.
[[gnu::no_sanitize("thread")]] const char *__tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:ignore_noninstrumented_modules=1";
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
