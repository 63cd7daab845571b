#pragma once

#include <functional>

// The three checks behind the recorder's permission state. Linux has no
// consent prompt outside sandboxes, so a permission is "granted" when the
// resource answers: a camera node opens, the sound server lists a
// microphone and opens a record stream on it, an X11 display answers.
// Each check runs on the main thread and blocks briefly.
struct PermissionProbes
{
    std::function<bool()> camera;
    std::function<bool()> microphone;
    std::function<bool()> windowTitles;

    // The checks against this machine's devices, sound server and display.
    static PermissionProbes system();
};
