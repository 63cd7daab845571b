#pragma once

#include "SetupChecklist.h"

#include <functional>

// The three checks behind the recorder's permission state. Linux has no
// consent prompt outside sandboxes, so access is what the devices answer:
// the camera and the microphone a recording would use now open, do not
// exist, or refuse; an X11 display answers for window titles. Each check
// runs on the main thread and must not block; `DeviceAccess::unknown` keeps
// the last answer.
struct PermissionProbes
{
    std::function<DeviceAccess()> camera;
    std::function<DeviceAccess()> microphone;
    std::function<bool()> windowTitles;

    // Whether this session's X11 display lets window titles be read.
    static std::function<bool()> windowTitlesOfThisSession();
};
