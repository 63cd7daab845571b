#include "Capture/Encoders.h"

#include "Platform/DiagnosticLog.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
}

#include <atomic>

namespace Encoders {

namespace {

// A machine whose graphics card failed once is not asked again.
std::atomic<bool> hardwareUnavailable{false};

void configureVideo(AVCodecContext *context)
{
    context->width = width;
    context->height = height;
    context->time_base = av_inv_q(frameRate);
    context->framerate = frameRate;
    context->bit_rate = 5'000'000;
    context->gop_size = 60;
    context->sample_aspect_ratio = AVRational{1, 1};
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

std::optional<Video> openHardware()
{
    const AVCodec *codec = avcodec_find_encoder_by_name("h264_vaapi");
    if (!codec || hardwareUnavailable)
        return std::nullopt;
    AVBufferRef *rawDevice = nullptr;
    if (av_hwdevice_ctx_create(&rawDevice, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0) {
        hardwareUnavailable = true;
        return std::nullopt;
    }
    const Av::Buffer device(rawDevice);
    Video video;
    video.softwareFormat = AV_PIX_FMT_NV12;
    video.hardwareFrames.reset(av_hwframe_ctx_alloc(device.get()));
    if (!video.hardwareFrames)
        return std::nullopt;
    auto *frames = reinterpret_cast<AVHWFramesContext *>(video.hardwareFrames->data);
    frames->format = AV_PIX_FMT_VAAPI;
    frames->sw_format = AV_PIX_FMT_NV12;
    frames->width = width;
    frames->height = height;
    frames->initial_pool_size = 20;
    video.context.reset(avcodec_alloc_context3(codec));
    if (!video.context || av_hwframe_ctx_init(video.hardwareFrames.get()) < 0) {
        hardwareUnavailable = true;
        return std::nullopt;
    }
    configureVideo(video.context.get());
    video.context->pix_fmt = AV_PIX_FMT_VAAPI;
    video.context->hw_frames_ctx = av_buffer_ref(video.hardwareFrames.get());
    if (avcodec_open2(video.context.get(), codec, nullptr) < 0) {
        hardwareUnavailable = true;
        return std::nullopt;
    }
    return video;
}

std::optional<Video> openSoftware()
{
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return std::nullopt;
    Video video;
    video.context.reset(avcodec_alloc_context3(codec));
    if (!video.context)
        return std::nullopt;
    configureVideo(video.context.get());
    video.context->pix_fmt = AV_PIX_FMT_YUV420P;
    Av::Options options;
    options.set("preset", "veryfast");
    // No frames held back for look-ahead, B-frames or frame threads: the
    // file is only as current as the encoder, and x264's usual delay of some
    // 40 frames is more than 10 s on a machine too busy to read a camera at
    // more than a few frames a second: a crash would lose all of it, and
    // the watchdog took it for a stall.
    options.set("tune", "zerolatency");
    if (avcodec_open2(video.context.get(), codec, options.get()) < 0)
        return std::nullopt;
    return video;
}

} // namespace

std::optional<Video> openVideo()
{
    if (auto video = openHardware()) {
        DiagnosticLog::shared().log(QStringLiteral("video encoder: h264_vaapi"));
        return video;
    }
    return openSoftware();
}

Av::CodecContext openAudio()
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    Av::CodecContext context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context)
        return {};
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = sampleRate;
    av_channel_layout_default(&context->ch_layout, 1);
    context->bit_rate = 96'000;
    context->time_base = AVRational{1, sampleRate};
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};
    return context;
}

} // namespace Encoders
