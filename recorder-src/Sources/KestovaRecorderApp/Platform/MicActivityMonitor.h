#pragma once

#include "MicUser.h"
#include "Platform/ProcessAppResolver.h"
#include "Platform/PulseMainLoop.h"
#include "Platform/X11WindowList.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// Which processes record from the microphone right now: the sound server's
// record streams (source outputs) that are not corked, each with the
// process that opened it. The recorder's own process is never listed. When
// the server gives no per-stream list, the only answer is whether the
// default source is running at all.
//
// Also reads the titles of a browser family's windows from X11, so that a
// call in a browser tab can be told from other browser use.
//
// snapshot(), start() and stop() talk to the sound server and block for its
// answers (each bounded, see PulseMainLoop): call them from one thread at a
// time, off the main thread. windowTitles() blocks for a round trip to the
// local X server and belongs to the main thread; onChange is called there.
class MicActivityMonitor : public QObject
{
    Q_OBJECT

public:
    // `displayName` empty: the session's display ($DISPLAY).
    explicit MicActivityMonitor(QByteArray displayName = {}, QObject *parent = nullptr);
    ~MicActivityMonitor() override;

    // Called on the main thread after the set of record streams, a source's
    // running state or the default source changed.
    std::function<void()> onChange;
    // Whether the recorder itself captures: the default-source fallback
    // cannot tell its own use from someone else's.
    std::function<bool()> isOwnCaptureRunning = [] { return false; };
    // Left out of every snapshot.
    qint32 ownPID;

    // An empty list when the server gives no answer.
    QList<MicUser> snapshot();
    // None when the server did not answer in time: who uses the microphone
    // is then not known.
    std::optional<QList<MicUser>> answeredSnapshot();
    // Follows the server's changes; a second call while started does nothing.
    void start();
    void stop();

    // The non-empty titles of the windows whose process belongs to the call
    // family of `bundleID`; absent when window titles cannot be read (no X11
    // display) or the id belongs to no family.
    std::optional<QStringList> windowTitles(const QString &bundleID);

private:
    struct Stream
    {
        qint32 pid = -1;
        QString applicationId; // from the stream's Flatpak or portal property
    };

    std::optional<QList<MicUser>> processSnapshot();
    std::optional<QList<Stream>> recordStreams();
    bool defaultSourceRunning();
    void deliverChange();

    PulseMainLoop m_pulse;
    ProcessAppResolver m_resolver;
    // windowTitles() runs on another thread than snapshot(): its own cache.
    ProcessAppResolver m_windowResolver;
    X11WindowList m_windows;
    std::atomic_bool m_started = false;
    // Collapses a burst of server events into one pending change call.
    std::atomic_bool m_changeQueued = false;
    // The current snapshot met a server that did not answer in time.
    bool m_noAnswer = false;
};
