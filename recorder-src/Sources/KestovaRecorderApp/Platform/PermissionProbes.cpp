#include "Platform/PermissionProbes.h"

#include "Platform/PulseMainLoop.h"
#include "Platform/PulseSources.h"
#include "Platform/V4l2Cameras.h"
#include "Platform/X11WindowList.h"

#include <QFile>

#include <memory>

#include <pulse/stream.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool cameraOpens()
{
    for (const CaptureDeviceInfo &camera : V4l2Cameras::discover()) {
        const int fd = ::open(QFile::encodeName(camera.uniqueID).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

struct StreamDeleter
{
    void operator()(pa_stream *stream) const noexcept
    {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};

// Opens a corked record stream on `source` (never delivers audio, so it is
// not a microphone user) and tells whether the server accepted it.
bool recordStreamOpens(PulseMainLoop &loop, const QByteArray &source)
{
    if (!loop.ensureConnected())
        return false;
    loop.lock();
    const pa_sample_spec spec{.format = PA_SAMPLE_S16LE, .rate = 48000, .channels = 1};
    std::unique_ptr<pa_stream, StreamDeleter> stream(
        pa_stream_new(loop.context(), "Kestova Recorder access check", &spec, nullptr));
    bool ready = false;
    if (stream) {
        pa_stream_set_state_callback(
            stream.get(), [](pa_stream *, void *l) { static_cast<PulseMainLoop *>(l)->signal(); }, &loop);
        if (pa_stream_connect_record(stream.get(), source.constData(), nullptr, PA_STREAM_START_CORKED) == 0) {
            for (;;) {
                const pa_stream_state_t state = pa_stream_get_state(stream.get());
                if (state == PA_STREAM_READY) {
                    ready = true;
                    break;
                }
                if (!PA_STREAM_IS_GOOD(state))
                    break;
                loop.wait();
            }
        }
        stream.reset();
    }
    loop.unlock();
    return ready;
}

} // namespace

PermissionProbes PermissionProbes::system()
{
    auto pulse = std::make_shared<PulseMainLoop>(QByteArrayLiteral("Kestova Recorder access check"));
    auto display = std::make_shared<X11WindowList>();
    return PermissionProbes{
        .camera = &cameraOpens,
        .microphone =
            [pulse, opened = QString()]() mutable {
                const PulseSources::Snapshot sources = PulseSources::query(*pulse);
                if (sources.microphones.isEmpty())
                    return false;
                const QString source = sources.defaultSourceName.isEmpty() ? sources.microphones.first().uniqueID
                                                                           : sources.defaultSourceName;
                // The model asks every poll: open a stream only when the
                // source is new, so desktop microphone indicators do not
                // flicker every two seconds.
                if (source != opened)
                    opened = recordStreamOpens(*pulse, source.toUtf8()) ? source : QString();
                return source == opened;
            },
        .windowTitles = [display] { return display->isAvailable(); },
    };
}
