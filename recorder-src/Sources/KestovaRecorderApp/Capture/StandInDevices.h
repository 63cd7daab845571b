#pragma once

#include "CaptureDeviceInfo.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// Generated devices for machines without a camera or a sound card (tests,
// benchmarks, demonstrations), offered when KESTOVA_STANDIN_DEVICES is "1".
// Each is a libav `lavfi` source read at the pace of a real device.
namespace StandInDevices {

bool enabled();

// A picture, one that freezes after two seconds, and one that never shows
// anything; the first is the default.
QList<CaptureDeviceInfo> cameras();
// A tone, silence, and one that never delivers any sound; the first is the
// default.
QList<CaptureDeviceInfo> microphones();

struct Source
{
    QByteArray lavfiGraph;
    // After this much media time the device delivers nothing more (while
    // staying open, like a hung camera); none for a device that never stops.
    std::optional<double> freezesAfterSeconds;
};

// The source behind a stand-in's unique id; none for any other id.
std::optional<Source> source(const QString &uniqueID);

} // namespace StandInDevices
