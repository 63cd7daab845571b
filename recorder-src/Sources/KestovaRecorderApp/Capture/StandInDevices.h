#pragma once

#include "CaptureDeviceInfo.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// Generated devices for machines without a camera or a sound card (tests,
// benchmarks, demonstrations), offered when KESTOVA_STANDIN_DEVICES is "1".
// Each is a libav `lavfi` source read at the pace of a real device.
//
// KESTOVA_STANDIN_CAMERA_FEED names a recording of what a camera sends (a
// video file whose first stream is the camera's own MJPEG or raw YUYV
// frames, as `ffmpeg -f v4l2 -input_format mjpeg -i /dev/video0 -c copy
// feed.mkv` keeps them). It adds a camera that plays those frames over and
// over at their own pace and hands them to the same decoding and converting
// as a real camera's, so a machine without that camera records as if it
// were plugged in.
namespace StandInDevices {

bool enabled();

// With a feed, the camera that plays it (the default); then a picture, one
// that freezes after two seconds, one that never shows anything, and one
// that falls behind. The first is the default.
QList<CaptureDeviceInfo> cameras();
// A tone, silence, and one that never delivers any sound; the first is the
// default.
QList<CaptureDeviceInfo> microphones();

struct Source
{
    // A `lavfi` graph, or with no format the path of a camera feed.
    QByteArray url;
    QByteArray formatName;
    // After this much media time the device delivers nothing more (while
    // staying open, like a hung camera); none for a device that never stops.
    std::optional<double> freezesAfterSeconds;
    // Starts over at its end: a camera has no end.
    bool loops = false;
    // Media seconds delivered in a second. Below 1, each frame comes that
    // much later than its own time says, as on a machine far too busy to
    // read a camera at its pace that still keeps every frame: the file's
    // clock falls ever further behind, and the capture's failure path can be
    // seen without loading the machine.
    double pace = 1.0;
};

// The source behind a stand-in's unique id; none for any other id.
std::optional<Source> source(const QString &uniqueID);

} // namespace StandInDevices
