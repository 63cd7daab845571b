#pragma once

// One owner per libav handle: each alias frees its object with the one
// function libav pairs with its allocation, so no logic calls a free itself.
// They are std::unique_ptr: explicit construction, noexcept moves, no copies.
// A handle exists only once libav was loaded (Libav::functions()).

#include "Library/LibavLibrary.h"

#include <memory>

namespace Libav {

struct FormatInputCloser
{
    void operator()(AVFormatContext *context) const noexcept { functions()->avformat_close_input(&context); }
};
struct CodecContextFreer
{
    void operator()(AVCodecContext *context) const noexcept { functions()->avcodec_free_context(&context); }
};
struct FrameFreer
{
    void operator()(AVFrame *frame) const noexcept { functions()->av_frame_free(&frame); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const noexcept { functions()->av_packet_free(&packet); }
};
struct ScalerFreer
{
    void operator()(SwsContext *context) const noexcept { functions()->sws_freeContext(context); }
};

// An input opened with avformat_open_input.
using FormatInput = std::unique_ptr<AVFormatContext, FormatInputCloser>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

} // namespace Libav
