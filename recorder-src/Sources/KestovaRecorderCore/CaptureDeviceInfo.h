#pragma once

#include <QString>

// One camera or microphone as the device catalogue sees it. The unique id
// is the device's identity (a V4L2 node path, a PulseAudio source name, ...).
struct CaptureDeviceInfo
{
    QString uniqueID;
    QString localizedName;
    bool isBuiltIn = false;

    friend bool operator==(const CaptureDeviceInfo &, const CaptureDeviceInfo &) = default;
};
