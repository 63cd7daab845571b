#pragma once

#include "Capture/AvHandles.h"
#include "Capture/PlatformError.h"
#include "Capture/WorkQueue.h"

#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// Writes the encoded streams of one capture into a QuickTime movie on its
// own thread. The file is fragmented every 5 seconds and each fragment goes
// to the disk in one write, so a process that is killed leaves a file that
// is readable up to its last whole fragment.
class MovieWriter
{
public:
    // Called once on the writer thread when the file has ended: after every
    // stream has ended (no error) or at the first write error.
    using FinishHandler = std::function<void(const std::optional<PlatformError> &error)>;

    // Creates the file and writes its header; null with `error` set when
    // that fails. `video` and `audio` are the opened encoders (either may be
    // null, not both).
    static std::unique_ptr<MovieWriter> create(const QString &path, const AVCodecContext *video,
                                               const AVCodecContext *audio, PlatformError &error);
    ~MovieWriter();
    MovieWriter(const MovieWriter &) = delete;
    MovieWriter &operator=(const MovieWriter &) = delete;

    int videoStream() const { return m_videoStream; }
    int audioStream() const { return m_audioStream; }

    void start(FinishHandler onFinish);

    // From the encoder threads. Waits while the writer is far behind (the
    // capture then drops whole frames before encoding); a packet that comes
    // after the file has ended is dropped.
    void write(Av::Packet packet, int stream, AVRational timeBase);
    // The stream's encoder has delivered its last packet.
    void endStream(int stream);

    // The media time written so far: the shortest of the streams, so a
    // stream that stops delivering holds it back. Any thread.
    double recordedSeconds() const;
    // How much of that has reached the file, as far as a crash would keep
    // it: the muxer holds what it is given until a fragment is whole, and
    // holds every stream back to the slowest. Grows only when the file
    // does. Any thread.
    double fileSeconds() const { return m_fileSeconds.load(); }
    // The media time one stream has delivered so far; 0 for a stream the
    // file does not have. Any thread.
    double streamSeconds(int stream) const;

private:
    struct Item
    {
        Av::Packet packet; // null: the end of the stream
        int stream = 0;
        AVRational timeBase{1, 1};
    };
    class FileSink;

    MovieWriter();
    void run(const FinishHandler &onFinish);

    std::unique_ptr<FileSink> m_sink;
    Av::Output m_output;
    int m_videoStream = -1;
    int m_audioStream = -1;
    WorkQueue<Item> m_queue{1000};
    std::atomic<double> m_writtenSeconds[2] = {0.0, 0.0};
    std::atomic<double> m_fileSeconds{0.0};
    std::thread m_thread;
};
