#pragma once

#include "CaptureDeviceInfo.h"

#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <optional>

// The cameras of this machine: the V4L2 nodes that capture video. Metadata
// and output nodes of the same camera are not cameras.
namespace V4l2Cameras {

struct Scan
{
    // The capture nodes under /dev, in node-number order. A camera's unique
    // id is its stable /dev/v4l/by-id link when it has one, else its /dev
    // node.
    QList<CaptureDeviceInfo> cameras;
    // Video nodes that exist but that this user may not open (no access
    // right, or held exclusively by another program): a camera may be
    // among them.
    int refusedNodes = 0;
};

Scan discover();

// What to ask a camera for: a pixel format libav knows by name, a frame
// size and, when the camera offers it at that size, 30 frames per second.
struct Mode
{
    QString inputFormat; // "mjpeg" or the raw format's libav name
    QSize size;
    bool offers30fps = false;
};

// The camera's mode nearest to 1920x1080 (an exact match first, then the
// smallest difference in pixel count), compressed formats preferred at equal
// size. None when the node cannot be asked.
std::optional<Mode> bestMode(const QString &devicePath);

} // namespace V4l2Cameras
