#include "Capture/CaptureInput.h"

#include "Capture/StandInDevices.h"
#include "Platform/DiagnosticLog.h"
#include "Platform/V4l2Cameras.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <QtCore/QFile>

#include <algorithm>
#include <mutex>

namespace {

constexpr auto retryInterval = std::chrono::milliseconds(5);
// About what a USB camera keeps for a reader that falls behind (its driver
// queues some 32 frames) before it loses the oldest.
constexpr auto framesKeptFor = std::chrono::seconds(1);

void registerDevices()
{
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
}

} // namespace

std::unique_ptr<CaptureInput> CaptureInput::open(const QString &uniqueID, Kind kind, const StopSignal &stop)
{
    registerDevices();
    std::unique_ptr<CaptureInput> input(new CaptureInput(stop));
    Av::Options options;
    // Empty for a file, which says itself what it holds.
    QByteArray formatName;
    QByteArray url;
    if (const auto standIn = StandInDevices::source(uniqueID)) {
        formatName = standIn->formatName;
        url = standIn->url;
        input->m_paced = true;
        input->m_freezesAfter = standIn->freezesAfterSeconds;
        input->m_loops = standIn->loops;
        input->m_pace = standIn->pace;
    } else if (kind == Kind::video) {
        formatName = "v4l2";
        url = QFile::encodeName(uniqueID);
        if (const auto mode = V4l2Cameras::bestMode(uniqueID)) {
            options.set("input_format", mode->inputFormat.toLatin1().constData());
            options.set(
                "video_size",
                QStringLiteral("%1x%2").arg(mode->size.width()).arg(mode->size.height()).toLatin1().constData());
            if (mode->offers30fps)
                options.set("framerate", "30");
        }
    } else {
        formatName = "pulse";
        url = uniqueID.toUtf8();
        options.set("sample_rate", "48000");
        options.set("channels", "1");
        options.set("name", "Kestova Recorder");
        options.set("fragment_size", "3840"); // 40 ms of 48 kHz mono s16
    }

    const AVInputFormat *format = formatName.isEmpty() ? nullptr : av_find_input_format(formatName.constData());
    AVFormatContext *raw = avformat_alloc_context();
    if ((!formatName.isEmpty() && !format) || !raw)
        return {};
    // Devices answer "nothing yet" instead of blocking, so a stop is never
    // stuck behind a camera that has gone silent.
    raw->flags |= AVFMT_FLAG_NONBLOCK;
    const auto fail = [&uniqueID](int averror) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(averror, text, sizeof text);
        DiagnosticLog::shared().log(QStringLiteral("capture input failed: ") + uniqueID + u' ' +
                                    QString::fromUtf8(text));
        return std::unique_ptr<CaptureInput>();
    };
    int result = avformat_open_input(&raw, url.constData(), format, options.get());
    if (result < 0)
        return fail(result);
    input->m_format.reset(raw);
    if ((result = avformat_find_stream_info(raw, nullptr)) < 0)
        return fail(result);
    if (raw->nb_streams < 1)
        return fail(AVERROR_STREAM_NOT_FOUND);

    const AVCodecParameters *parameters = raw->streams[0]->codecpar;
    const AVMediaType wanted = kind == Kind::video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    if (parameters->codec_type != wanted || !codec)
        return fail(AVERROR_DECODER_NOT_FOUND);
    input->m_decoder.reset(avcodec_alloc_context3(codec));
    if (!input->m_decoder)
        return fail(AVERROR(ENOMEM));
    if ((result = avcodec_parameters_to_context(input->m_decoder.get(), parameters)) < 0)
        return fail(result);
    input->m_decoder->pkt_timebase = raw->streams[0]->time_base;
    if ((result = avcodec_open2(input->m_decoder.get(), codec, nullptr)) < 0)
        return fail(result);
    // Skipping a frame is safe only where each one stands alone.
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(parameters->codec_id);
    input->m_dropsLateFrames =
        input->m_paced && kind == Kind::video && descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
    const AVRational rate = raw->streams[0]->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        input->m_frameTicks = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), raw->streams[0]->time_base));
    return input;
}

AVRational CaptureInput::timeBase() const
{
    return m_format->streams[0]->time_base;
}

CaptureInput::Result CaptureInput::read(AVFrame *frame)
{
    while (!m_stop.requested()) {
        const int received = avcodec_receive_frame(m_decoder.get(), frame);
        if (received == 0) {
            frame->pts = frame->best_effort_timestamp;
            return m_paced ? paced(frame) : Result::frame;
        }
        if (received == AVERROR_EOF)
            return Result::ended;
        if (received != AVERROR(EAGAIN)) {
            m_error = PlatformError::fromLibav(received);
            return Result::failed;
        }
        if (m_draining)
            return Result::ended;

        const int read = av_read_frame(m_format.get(), m_packet.get());
        if (read == AVERROR(EAGAIN)) {
            m_stop.waitFor(retryInterval);
            continue;
        }
        if (read == AVERROR_EOF && m_loops && startOver())
            continue;
        if (read == AVERROR_EOF) {
            m_draining = true;
            avcodec_send_packet(m_decoder.get(), nullptr);
            continue;
        }
        if (read < 0) {
            m_error = PlatformError::fromLibav(read);
            return Result::failed;
        }
        if (m_packet->stream_index != 0) { // a feed's sound, say
            av_packet_unref(m_packet.get());
            continue;
        }
        if (m_loops)
            continueTimeline(m_packet.get());
        if (m_dropsLateFrames && m_firstPts && m_packet->pts != AV_NOPTS_VALUE &&
            std::chrono::steady_clock::now() - dueAt(m_packet->pts) > framesKeptFor) {
            av_packet_unref(m_packet.get());
            ++m_lateFrames;
            continue;
        }
        const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
        av_packet_unref(m_packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
            m_error = PlatformError::fromLibav(sent);
            return Result::failed;
        }
    }
    return Result::stopped;
}

bool CaptureInput::startOver()
{
    AVFormatContext *format = m_format.get();
    const int64_t start = format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time;
    if (!m_loopEnd || avformat_seek_file(format, -1, INT64_MIN, start, start, 0) < 0)
        return false;
    m_roundBegun = false;
    return true;
}

void CaptureInput::continueTimeline(AVPacket *packet)
{
    if (packet->pts == AV_NOPTS_VALUE)
        return;
    // Each round's first packet comes right after the last frame of the
    // round before, so the device's clock only moves forward.
    if (!m_roundBegun) {
        m_roundBegun = true;
        m_loopOffset = m_loopEnd ? *m_loopEnd - packet->pts : 0;
    }
    packet->pts += m_loopOffset;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts += m_loopOffset;
    const int64_t end = packet->pts + (packet->duration > 0 ? packet->duration : m_frameTicks);
    m_loopEnd = m_loopEnd ? std::max(*m_loopEnd, end) : end;
}

std::chrono::steady_clock::time_point CaptureInput::dueAt(int64_t pts) const
{
    const double mediaSeconds = double(pts - *m_firstPts) * av_q2d(timeBase());
    return m_firstAt + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(mediaSeconds / m_pace));
}

CaptureInput::Result CaptureInput::paced(AVFrame *frame)
{
    if (!m_firstPts) {
        m_firstPts = frame->pts;
        m_firstAt = std::chrono::steady_clock::now();
    }
    const double mediaSeconds = double(frame->pts - *m_firstPts) * av_q2d(timeBase());
    if (m_freezesAfter && mediaSeconds >= *m_freezesAfter) {
        // A hung device: open, silent, until the capture is stopped.
        while (!m_stop.waitFor(std::chrono::seconds(1))) {
        }
        return Result::stopped;
    }
    return m_stop.waitUntil(dueAt(frame->pts)) ? Result::stopped : Result::frame;
}
