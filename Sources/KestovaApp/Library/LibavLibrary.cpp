#include "Library/LibavLibrary.h"

#include <QLoggingCategory>

#include <dlfcn.h>

#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcLibav, "kestova.libav")

// The libraries by the sonames of the headers built against, so that the
// structures the application reads have the layout it was compiled for.
struct Libraries
{
    void *util = nullptr;
    void *codec = nullptr;
    void *format = nullptr;
    void *scale = nullptr;
};

void *open(const char *soname)
{
    // Kept for the life of the program: the player's media backend needs the
    // same libraries later, and handles of theirs outlive any one reader.
    void *handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle)
        qCWarning(lcLibav) << "Cannot load" << soname << ":" << dlerror();
    return handle;
}

std::optional<Libav::Functions> load()
{
    const Libraries libraries{
        .util = open("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)),
        .codec = open("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)),
        .format = open("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)),
        .scale = open("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)),
    };
    if (!libraries.util || !libraries.codec || !libraries.format || !libraries.scale)
        return std::nullopt;
    Libav::Functions functions;
    bool complete = true;
#define KESTOVA_LIBAV_RESOLVE(library, name)                                                                           \
    functions.name = reinterpret_cast<decltype(&::name)>(dlsym(libraries.library, #name));                             \
    if (!functions.name) {                                                                                             \
        qCWarning(lcLibav) << "libav has no" << #name;                                                                 \
        complete = false;                                                                                              \
    }
    KESTOVA_LIBAV_FUNCTIONS(KESTOVA_LIBAV_RESOLVE)
#undef KESTOVA_LIBAV_RESOLVE
    if (!complete)
        return std::nullopt;
    return functions;
}

} // namespace

namespace Libav {

const Functions *functions()
{
    static const std::optional<Functions> loaded = load();
    return loaded ? &*loaded : nullptr;
}

} // namespace Libav
