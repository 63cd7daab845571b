#pragma once

#include "CaptureDeviceInfo.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

class PulseMainLoop;

// The microphones of the sound server: its sources that are not the monitor
// of a sink, and the name of its default source.
namespace PulseSources {

enum class SoundServer {
    running,
    // Nothing to connect to: no server runs for this user.
    notRunning,
    // The server did not answer in time (stopped, overloaded).
    notAnswering,
};

struct Snapshot
{
    SoundServer server = SoundServer::running;
    QList<CaptureDeviceInfo> microphones; // in the server's order; empty unless running
    QString defaultSourceName;            // empty when the server names none
};

// Asks the server over `loop`; BLOCKS for the two round trips, each bounded
// (see PulseMainLoop::run).
Snapshot query(PulseMainLoop &loop);

// Whether the server lets this client record from `source`: a corked record
// stream (it never delivers sound, so it is no microphone user) is opened
// and closed again. None when the server could not be asked. BLOCKS,
// bounded like PulseMainLoop::run.
std::optional<bool> acceptsRecording(PulseMainLoop &loop, const QByteArray &source);

} // namespace PulseSources
