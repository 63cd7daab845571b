#include "SetupChecklist.h"

using namespace Qt::StringLiterals;

namespace SetupChecklist {

namespace {

SetupItem granted(const QString &id, const QString &title)
{
    return {.id = id, .title = title, .fix = std::nullopt, .neutral = false};
}

SetupItem missing(const QString &id, const QString &title, const QString &fix)
{
    return {.id = id, .title = title, .fix = fix, .neutral = false};
}

SetupItem neutral(const QString &id, const QString &title)
{
    return {.id = id, .title = title, .fix = std::nullopt, .neutral = true};
}

SetupItem cameraItem(DeviceAccess access)
{
    const QString id = u"camera"_s;
    const QString title = u"Camera access"_s;
    switch (access) {
    case DeviceAccess::granted:
        return granted(id, title);
    case DeviceAccess::notFound:
        return neutral(id, u"No camera was found: recordings have sound only."_s);
    case DeviceAccess::denied:
        return missing(id, title,
                       u"Let your user open the camera: join the \"video\" group (then log out and in again) "
                       u"and close any other app that is using the camera."_s);
    case DeviceAccess::unknown:
    case DeviceAccess::noSoundServer:
        break;
    }
    return neutral(id, u"Camera access (checking\u2026)"_s);
}

SetupItem microphoneItem(DeviceAccess access)
{
    const QString id = u"microphone"_s;
    const QString title = u"Microphone access"_s;
    switch (access) {
    case DeviceAccess::granted:
        return granted(id, title);
    case DeviceAccess::notFound:
        return neutral(id, u"No microphone was found: recordings have no sound."_s);
    case DeviceAccess::denied:
        return missing(id, title,
                       u"The sound server refuses to let Kestova Recorder record: allow it to use the microphone "
                       u"and check that the input is not muted in Settings > Sound > Input."_s);
    case DeviceAccess::noSoundServer:
        return missing(id, title,
                       u"No sound server is running for your user: start PipeWire or PulseAudio (for example "
                       u"\"systemctl --user start pipewire-pulse\" or \"pulseaudio --start\")."_s);
    case DeviceAccess::unknown:
        break;
    }
    return neutral(id, u"Microphone access (waiting for the sound server\u2026)"_s);
}

} // namespace

QList<SetupItem> items(const Permissions &permissions)
{
    SetupItem windowTitles = granted(u"windowTitles"_s, u"Window titles (optional: spot browser calls faster)"_s);
    if (!permissions.windowTitlesAllowed)
        windowTitles.fix = u"Optional: window titles can only be read in an X11 session; log in to an X11 "
                           u"(Xorg) session instead of Wayland."_s;
    return {cameraItem(permissions.camera), microphoneItem(permissions.microphone), windowTitles};
}

} // namespace SetupChecklist
