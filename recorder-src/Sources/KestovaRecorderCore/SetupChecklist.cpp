#include "SetupChecklist.h"

using namespace Qt::StringLiterals;

namespace SetupChecklist {

QList<SetupItem> items(const Permissions &permissions)
{
    const auto fixUnless = [](bool granted, const QString &fix) {
        return granted ? std::nullopt : std::optional<QString>(fix);
    };
    return {
        {.id = u"camera"_s,
         .title = u"Camera access"_s,
         .fix = fixUnless(permissions.cameraAuthorized,
                          u"Let your user open the camera: join the \"video\" group (then log out and in again) "
                          u"and close any other app that is using the camera."_s)},
        {.id = u"microphone"_s,
         .title = u"Microphone access"_s,
         .fix = fixUnless(permissions.microphoneAuthorized,
                          u"Make sure PulseAudio or PipeWire is running and the microphone is not muted in "
                          u"Settings > Sound > Input."_s)},
        {.id = u"windowTitles"_s,
         .title = u"Window titles (optional: spot browser calls faster)"_s,
         .fix = fixUnless(permissions.windowTitlesAllowed,
                          u"Optional: window titles can only be read in an X11 session; log in to an X11 "
                          u"(Xorg) session instead of Wayland."_s)},
    };
}

} // namespace SetupChecklist
