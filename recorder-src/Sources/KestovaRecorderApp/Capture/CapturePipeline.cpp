#include "Capture/CapturePipeline.h"

#include "Capture/FrameSlots.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
}

#include <QtCore/QFile>

#include <cmath>
#include <utility>

namespace {

constexpr int audioFrameSamples = 1024;
// Row alignment of converted pictures, wide enough for every SIMD path of
// the scaler and the encoders.
constexpr int pictureAlign = 64;

// Buffers for converted pictures. A buffer goes back to the pool when the
// encoder lets go of its frame and serves a later frame, so a camera whose
// pictures need converting costs no fresh memory per frame. Buffers that
// queued frames still hold outlive this owner.
class PictureBuffers
{
public:
    PictureBuffers(AVPixelFormat format, int width, int height)
        : m_format(format), m_width(width), m_height(height),
          m_pool(av_buffer_pool_init(size_t(av_image_get_buffer_size(format, width, height, pictureAlign)) +
                                         AV_INPUT_BUFFER_PADDING_SIZE,
                                     nullptr))
    {
    }
    ~PictureBuffers() { av_buffer_pool_uninit(&m_pool); }
    PictureBuffers(const PictureBuffers &) = delete;
    PictureBuffers &operator=(const PictureBuffers &) = delete;

    // Gives the empty `frame` a picture of the pool's format and size; false
    // when no buffer could be had.
    bool fill(AVFrame *frame)
    {
        AVBufferRef *buffer = m_pool ? av_buffer_pool_get(m_pool) : nullptr;
        if (!buffer)
            return false;
        frame->buf[0] = buffer;
        frame->format = m_format;
        frame->width = m_width;
        frame->height = m_height;
        if (av_image_fill_arrays(frame->data, frame->linesize, buffer->data, m_format, m_width, m_height,
                                 pictureAlign) < 0) {
            av_frame_unref(frame);
            return false;
        }
        return true;
    }

private:
    AVPixelFormat m_format;
    int m_width;
    int m_height;
    AVBufferPool *m_pool;
};

// What the scaler is built for: a camera's picture as the scaler names it.
// Decoders of JPEG-based pictures (a webcam's MJPEG) give the "J" formats,
// which stand for the plain format at full range; given one of those, the
// scaler warns and sws_getCachedContext builds it again for every frame.
struct PictureSource
{
    AVPixelFormat format = AV_PIX_FMT_NONE;
    bool fullRange = false;
    int width = 0;
    int height = 0;

    bool operator==(const PictureSource &) const = default;
};

PictureSource sourceOf(const AVFrame *frame)
{
    PictureSource source{.format = AVPixelFormat(frame->format),
                         .fullRange = frame->color_range == AVCOL_RANGE_JPEG,
                         .width = frame->width,
                         .height = frame->height};
    const std::pair<AVPixelFormat, AVPixelFormat> plainOfFullRange[] = {
        {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P}, {AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P},
        {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P}, {AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P},
        {AV_PIX_FMT_YUVJ411P, AV_PIX_FMT_YUV411P},
    };
    for (const auto &[full, plain] : plainOfFullRange)
        if (source.format == full) {
            source.format = plain;
            source.fullRange = true;
        }
    return source;
}

// A scaler from `source` to the encoder's picture; null when libav has none.
Av::Scaler makeScaler(const PictureSource &source, AVPixelFormat target)
{
    Av::Scaler scaler(sws_getContext(source.width, source.height, source.format, Encoders::width, Encoders::height,
                                     target, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (scaler && source.fullRange) {
        const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        sws_setColorspaceDetails(scaler.get(), coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    }
    return scaler;
}

} // namespace

std::variant<std::unique_ptr<CapturePipeline>, CapturePipeline::OpenFailure>
CapturePipeline::open(const std::optional<QString> &cameraId, const std::optional<QString> &microphoneId,
                      const QString &movPath)
{
    std::unique_ptr<CapturePipeline> pipeline(new CapturePipeline);
    if (cameraId) {
        pipeline->m_camera = CaptureInput::open(*cameraId, CaptureInput::Kind::video, pipeline->m_stop);
        if (!pipeline->m_camera)
            return OpenFailure::videoInput;
    }
    if (microphoneId) {
        pipeline->m_microphone = CaptureInput::open(*microphoneId, CaptureInput::Kind::audio, pipeline->m_stop);
        if (!pipeline->m_microphone)
            return OpenFailure::audioInput;
    }
    if (pipeline->m_camera && !(pipeline->m_videoEncoder = Encoders::openVideo()))
        return OpenFailure::output;
    if (pipeline->m_microphone && !(pipeline->m_audioEncoder = Encoders::openAudio()))
        return OpenFailure::output;
    PlatformError error;
    pipeline->m_writer =
        MovieWriter::create(movPath, pipeline->m_videoEncoder ? pipeline->m_videoEncoder->context.get() : nullptr,
                            pipeline->m_audioEncoder.get(), error);
    if (!pipeline->m_writer) {
        QFile::remove(movPath); // whatever part of a header made it out
        return OpenFailure::output;
    }
    return pipeline;
}

CapturePipeline::~CapturePipeline()
{
    m_stop.request();
    for (std::thread &thread : m_threads)
        thread.join();
    m_writer.reset(); // joins the writer after the encoders have ended their streams
}

void CapturePipeline::start(Events events)
{
    m_events = std::move(events);
    m_startedAt = std::chrono::steady_clock::now();
    m_writer->start(m_events.finished);
    if (m_camera) {
        m_threads.emplace_back([this] { captureVideo(); });
        m_threads.emplace_back([this] {
            encode(m_videoEncoder->context.get(), m_videoFrames, m_writer->videoStream(),
                   m_videoEncoder->hardwareFrames.get());
        });
    }
    if (m_microphone) {
        m_threads.emplace_back([this] { captureAudio(); });
        m_threads.emplace_back(
            [this] { encode(m_audioEncoder.get(), m_audioFrames, m_writer->audioStream(), nullptr); });
    }
}

double CapturePipeline::sinceStart() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_startedAt).count();
}

void CapturePipeline::reportDeviceFailure(const PlatformError &error)
{
    if (m_events.deviceFailed)
        m_events.deviceFailed(error);
}

void CapturePipeline::captureVideo()
{
    const AVPixelFormat targetFormat = m_videoEncoder->softwareFormat;
    const AVRational inputBase = m_camera->timeBase();
    Av::Scaler scaler;
    PictureSource scaled;
    PictureBuffers pictures(targetFormat, Encoders::width, Encoders::height);
    const Av::Frame frame = Av::makeFrame();
    std::optional<int64_t> firstPts;
    double firstAt = 0;
    FrameSlots slots;
    for (;;) {
        const CaptureInput::Result result = m_camera->read(frame.get());
        if (result == CaptureInput::Result::failed)
            reportDeviceFailure(m_camera->error());
        if (result != CaptureInput::Result::frame)
            break;
        ++m_cameraFrames;
        // The file's clock: when the first frame came, then the device's own spacing.
        if (!firstPts) {
            firstPts = frame->pts;
            firstAt = sinceStart();
        }
        const double seconds = firstAt + double(frame->pts - *firstPts) * av_q2d(inputBase);
        const std::optional<int64_t> pts = slots.place(seconds * av_q2d(Encoders::frameRate));
        if (!pts) {
            ++m_droppedFrames;
            av_frame_unref(frame.get());
            continue;
        }
        Av::Frame converted = Av::makeFrame();
        if (frame->format == targetFormat && frame->width == Encoders::width && frame->height == Encoders::height) {
            av_frame_move_ref(converted.get(), frame.get());
        } else {
            const PictureSource source = sourceOf(frame.get());
            if (!scaler || source != scaled) {
                scaler = makeScaler(source, targetFormat);
                scaled = source;
            }
            if (!scaler || !pictures.fill(converted.get())) {
                av_frame_unref(frame.get());
                ++m_droppedFrames;
                continue;
            }
            sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, converted->data,
                      converted->linesize);
            av_frame_unref(frame.get());
        }
        // The encoder picks the frame types; a decoded raw frame says "key".
        converted->pict_type = AV_PICTURE_TYPE_NONE;
        converted->key_frame = 0;
        converted->pts = *pts;
        if (m_videoFrames.push(std::move(converted)))
            ++m_keptFrames;
        else
            ++m_droppedFrames;
    }
    m_videoFrames.close();
}

void CapturePipeline::captureAudio()
{
    const AVCodecContext *encoder = m_audioEncoder.get();
    const Av::Frame frame = Av::makeFrame();
    Av::Resampler resampler;
    const Av::AudioFifo fifo(av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 4096));
    // The resampler's output, kept from one read to the next and grown only
    // when a read brings more samples than it holds.
    const Av::Frame converted = Av::makeFrame();
    std::optional<int64_t> nextPts;
    for (;;) {
        const CaptureInput::Result result = m_microphone->read(frame.get());
        if (result == CaptureInput::Result::failed)
            reportDeviceFailure(m_microphone->error());
        if (result != CaptureInput::Result::frame || !fifo)
            break;
        ++m_microphoneFrames;
        if (!resampler) {
            SwrContext *raw = nullptr;
            AVChannelLayout outLayout = encoder->ch_layout; // a plain layout: no allocation to free
            const int allocated =
                swr_alloc_set_opts2(&raw, &outLayout, encoder->sample_fmt, encoder->sample_rate, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
            Av::Resampler candidate(raw);
            if (allocated < 0 || swr_init(candidate.get()) < 0) {
                reportDeviceFailure(PlatformError::fromLibav(AVERROR(EINVAL)));
                break;
            }
            resampler = std::move(candidate);
            nextPts = std::llround(sinceStart() * encoder->sample_rate);
        }
        const int expected = swr_get_out_samples(resampler.get(), frame->nb_samples);
        if (expected > converted->nb_samples) {
            av_frame_unref(converted.get());
            converted->format = encoder->sample_fmt;
            converted->sample_rate = encoder->sample_rate;
            converted->nb_samples = expected;
            av_channel_layout_copy(&converted->ch_layout, &encoder->ch_layout);
            if (av_frame_get_buffer(converted.get(), 0) < 0)
                av_frame_unref(converted.get()); // nothing held: this read's sound is lost
        }
        if (expected > 0 && converted->buf[0]) {
            const int samples = swr_convert(resampler.get(), converted->extended_data, converted->nb_samples,
                                            const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
            if (samples > 0)
                av_audio_fifo_write(fifo.get(), reinterpret_cast<void **>(converted->extended_data), samples);
        }
        av_frame_unref(frame.get());

        while (av_audio_fifo_size(fifo.get()) >= audioFrameSamples) {
            Av::Frame chunk = Av::makeFrame();
            chunk->nb_samples = audioFrameSamples;
            chunk->format = encoder->sample_fmt;
            chunk->sample_rate = encoder->sample_rate;
            av_channel_layout_copy(&chunk->ch_layout, &encoder->ch_layout);
            if (av_frame_get_buffer(chunk.get(), 0) < 0)
                break;
            av_audio_fifo_read(fifo.get(), reinterpret_cast<void **>(chunk->data), audioFrameSamples);
            chunk->pts = *nextPts;
            *nextPts += audioFrameSamples;
            m_audioFrames.push(std::move(chunk));
        }
    }
    m_audioFrames.close();
}

void CapturePipeline::encode(AVCodecContext *encoder, WorkQueue<Av::Frame> &frames, int stream,
                             const AVBufferRef *hardwareFrames)
{
    // A packet goes to the writer only when the encoder filled it; the one
    // that an empty "not yet" leaves is used for the next try.
    Av::Packet packet;
    const auto drain = [&] {
        for (;;) {
            if (!packet)
                packet = Av::makePacket();
            if (!packet || avcodec_receive_packet(encoder, packet.get()) < 0)
                return;
            if (packet->duration <= 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO)
                packet->duration = 1; // one frame of the encoder's 1/30 s clock
            m_writer->write(std::move(packet), stream, encoder->time_base);
        }
    };
    // The encoder takes its own reference of what it is sent, so one frame
    // carries every upload to the graphics card.
    const Av::Frame uploaded = hardwareFrames ? Av::makeFrame() : Av::Frame();
    bool failed = false;
    while (std::optional<Av::Frame> frame = frames.pop()) {
        if (failed)
            continue; // keep taking frames so the capture thread never backs up
        AVFrame *input = frame->get();
        if (hardwareFrames) {
            if (!uploaded || av_hwframe_get_buffer(const_cast<AVBufferRef *>(hardwareFrames), uploaded.get(), 0) < 0 ||
                av_hwframe_transfer_data(uploaded.get(), input, 0) < 0) {
                av_frame_unref(uploaded.get());
                ++m_droppedFrames;
                continue;
            }
            uploaded->pts = input->pts;
            input = uploaded.get();
        }
        const int sent = avcodec_send_frame(encoder, input);
        if (hardwareFrames)
            av_frame_unref(uploaded.get()); // the surface goes back to its pool with the encoder's release
        if (sent < 0) {
            reportDeviceFailure(PlatformError::fromLibav(sent));
            failed = true;
            continue;
        }
        drain();
    }
    if (!failed) {
        avcodec_send_frame(encoder, nullptr);
        drain();
    }
    m_writer->endStream(stream);
}
