#include "Platform/PulseSources.h"

#include "Platform/PulseMainLoop.h"

#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

#include <QtCore/QFile>

#include <cstring>
#include <memory>

namespace PulseSources {

namespace {

struct Request
{
    PulseMainLoop *loop;
    Snapshot *snapshot;
};

void onSource(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *request = static_cast<Request *>(userdata);
    if (eol != 0 || !info) {
        request->loop->signal();
        return;
    }
    if (info->monitor_of_sink != PA_INVALID_INDEX)
        return;
    const char *formFactor = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_FORM_FACTOR);
    request->snapshot->microphones.append(CaptureDeviceInfo{
        .uniqueID = QString::fromUtf8(info->name),
        .localizedName = QString::fromUtf8(info->description ? info->description : info->name),
        .isBuiltIn = formFactor && std::strcmp(formFactor, "internal") == 0,
    });
}

void onServer(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *request = static_cast<Request *>(userdata);
    if (info && info->default_source_name)
        request->snapshot->defaultSourceName = QString::fromUtf8(info->default_source_name);
    request->loop->signal();
}

// The local socket libpulse connects to: the first "unix:" entry of
// PULSE_SERVER, else the runtime folder's pulse/native.
QByteArray serverSocketPath()
{
    const QList<QByteArray> servers = qgetenv("PULSE_SERVER").split(' ');
    for (const QByteArray &server : servers)
        if (server.startsWith("unix:"))
            return server.mid(5);
    if (!qgetenv("PULSE_SERVER").isEmpty())
        return {};
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QByteArray() : runtime + "/pulse/native";
}

// Whether some process listens on the server's socket. A server that is
// stopped still listens, but its full backlog refuses new connections just
// as a missing server does.
bool someoneListens(const QByteArray &socketPath)
{
    if (socketPath.isEmpty())
        return false;
    QFile sockets(QStringLiteral("/proc/net/unix"));
    if (!sockets.open(QIODevice::ReadOnly))
        return false;
    const QByteArray listening = "00010000"; // __SO_ACCEPTCON
    // A /proc file has no size: read it whole rather than line by line.
    for (const QByteArray &line : sockets.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && fields.at(3) == listening && fields.at(7) == socketPath)
            return true;
    }
    return false;
}

SoundServer serverAfter(PulseMainLoop::Outcome outcome)
{
    if (outcome == PulseMainLoop::Outcome::noServer && !someoneListens(serverSocketPath()))
        return SoundServer::notRunning;
    return SoundServer::notAnswering;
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

} // namespace

Snapshot query(PulseMainLoop &loop)
{
    Snapshot snapshot;
    Request request{.loop = &loop, .snapshot = &snapshot};
    const PulseMainLoop::Outcome listed = loop.run(
        [&request](pa_context *context) { return pa_context_get_source_info_list(context, &onSource, &request); });
    if (listed != PulseMainLoop::Outcome::done)
        return Snapshot{.server = serverAfter(listed), .microphones = {}, .defaultSourceName = {}};
    const PulseMainLoop::Outcome named =
        loop.run([&request](pa_context *context) { return pa_context_get_server_info(context, &onServer, &request); });
    if (named != PulseMainLoop::Outcome::done)
        snapshot.defaultSourceName.clear();
    return snapshot;
}

std::optional<bool> acceptsRecording(PulseMainLoop &loop, const QByteArray &source)
{
    const QDeadlineTimer deadline(PulseMainLoop::answerTimeoutMs);
    if (loop.ensureConnected(deadline) != PulseMainLoop::Outcome::done)
        return std::nullopt;
    loop.lock();
    const pa_sample_spec spec{.format = PA_SAMPLE_S16LE, .rate = 48000, .channels = 1};
    std::unique_ptr<pa_stream, StreamDeleter> stream(
        pa_stream_new(loop.context(), "Kestova Recorder access check", &spec, nullptr));
    std::optional<bool> accepted;
    if (stream) {
        pa_stream_set_state_callback(
            stream.get(), [](pa_stream *, void *l) { static_cast<PulseMainLoop *>(l)->signal(); }, &loop);
        if (pa_stream_connect_record(stream.get(), source.constData(), nullptr, PA_STREAM_START_CORKED) == 0) {
            for (;;) {
                const pa_stream_state_t state = pa_stream_get_state(stream.get());
                if (state == PA_STREAM_READY) {
                    accepted = true;
                    break;
                }
                if (!PA_STREAM_IS_GOOD(state)) {
                    // Refused, unless the connection died or the source
                    // went away meanwhile.
                    if (PA_CONTEXT_IS_GOOD(pa_context_get_state(loop.context())) &&
                        pa_context_errno(loop.context()) != PA_ERR_NOENTITY)
                        accepted = false;
                    break;
                }
                if (!loop.waitUntil(deadline)) {
                    stream.reset();
                    loop.disconnectLocked();
                    break;
                }
            }
        } else {
            accepted = false;
        }
        stream.reset();
    }
    loop.unlock();
    return accepted;
}

} // namespace PulseSources
