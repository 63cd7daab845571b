#pragma once

// One owner per libav handle: each alias frees its object with the one
// function libav pairs with its allocation, so no logic calls a free itself.
// They are std::unique_ptr: explicit construction, noexcept moves, no copies.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace Libav {

struct FormatInputCloser
{
    void operator()(AVFormatContext *context) const noexcept { avformat_close_input(&context); }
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

// An input opened with avformat_open_input.
using FormatInput = std::unique_ptr<AVFormatContext, FormatInputCloser>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

} // namespace Libav
