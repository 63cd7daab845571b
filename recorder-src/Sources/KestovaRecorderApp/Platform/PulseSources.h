#pragma once

#include "CaptureDeviceInfo.h"

#include <QtCore/QList>
#include <QtCore/QString>

class PulseMainLoop;

// The microphones of the sound server: its sources that are not the monitor
// of a sink, and the name of its default source.
namespace PulseSources {

struct Snapshot
{
    QList<CaptureDeviceInfo> microphones; // in the server's order
    QString defaultSourceName;            // empty when the server names none
};

// Asks the server over `loop`; BLOCKS for the two round trips (see
// PulseMainLoop::run). An unreachable server gives an empty snapshot.
Snapshot query(PulseMainLoop &loop);

} // namespace PulseSources
