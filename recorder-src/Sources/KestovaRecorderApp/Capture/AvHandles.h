#pragma once

// One owner per libav handle: each alias frees its object with the function
// libav pairs with its allocation, so no logic calls a free itself. They are
// std::unique_ptr: explicit construction, noexcept moves, no copies.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/buffer.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace Av {

struct InputCloser
{
    void operator()(AVFormatContext *context) const noexcept { avformat_close_input(&context); }
};
// An output context; its file (pb) is closed first when the context opened it.
struct OutputFreer
{
    void operator()(AVFormatContext *context) const noexcept
    {
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct CodecContextFreer
{
    void operator()(AVCodecContext *context) const noexcept { avcodec_free_context(&context); }
};
struct FrameFreer
{
    void operator()(AVFrame *frame) const noexcept { av_frame_free(&frame); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const noexcept { av_packet_free(&packet); }
};
struct ScalerFreer
{
    void operator()(SwsContext *context) const noexcept { sws_freeContext(context); }
};
struct ResamplerFreer
{
    void operator()(SwrContext *context) const noexcept { swr_free(&context); }
};
struct AudioFifoFreer
{
    void operator()(AVAudioFifo *fifo) const noexcept { av_audio_fifo_free(fifo); }
};
struct BufferUnref
{
    void operator()(AVBufferRef *buffer) const noexcept { av_buffer_unref(&buffer); }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Output = std::unique_ptr<AVFormatContext, OutputFreer>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;
using AudioFifo = std::unique_ptr<AVAudioFifo, AudioFifoFreer>;
using Buffer = std::unique_ptr<AVBufferRef, BufferUnref>;

// An option list handed to libav and freed afterwards, whatever libav left in it.
class Options
{
public:
    Options() = default;
    Options(const Options &) = delete;
    Options &operator=(const Options &) = delete;
    ~Options() { av_dict_free(&m_dict); }

    void set(const char *key, const char *value) { av_dict_set(&m_dict, key, value, 0); }
    AVDictionary **get() { return &m_dict; }

private:
    AVDictionary *m_dict = nullptr;
};

inline Frame makeFrame()
{
    return Frame(av_frame_alloc());
}
inline Packet makePacket()
{
    return Packet(av_packet_alloc());
}

} // namespace Av
