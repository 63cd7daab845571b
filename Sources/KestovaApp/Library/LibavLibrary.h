#pragma once

// libav as the application reaches it: loaded the first time a media file is
// read, not with the program. Its libraries (and the hundred-odd codec
// libraries they need) would otherwise be mapped and relocated before main(),
// in front of the first window, although only the readers on the media pool
// and the player use them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

// Each function the application calls, with the library that holds it.
#define KESTOVA_LIBAV_FUNCTIONS(X)                                                                                     \
    X(util, av_display_rotation_get)                                                                                   \
    X(util, av_frame_alloc)                                                                                            \
    X(util, av_frame_free)                                                                                             \
    X(util, av_frame_get_buffer)                                                                                       \
    X(util, av_frame_move_ref)                                                                                         \
    X(util, av_frame_unref)                                                                                            \
    X(codec, av_packet_alloc)                                                                                          \
    X(codec, av_packet_free)                                                                                           \
    X(codec, av_packet_unref)                                                                                          \
    X(codec, avcodec_alloc_context3)                                                                                   \
    X(codec, avcodec_find_decoder)                                                                                     \
    X(codec, avcodec_free_context)                                                                                     \
    X(codec, avcodec_open2)                                                                                            \
    X(codec, avcodec_parameters_to_context)                                                                            \
    X(codec, avcodec_receive_frame)                                                                                    \
    X(codec, avcodec_send_packet)                                                                                      \
    X(format, av_read_frame)                                                                                           \
    X(format, av_seek_frame)                                                                                           \
    X(format, av_stream_get_side_data)                                                                                 \
    X(format, avformat_close_input)                                                                                    \
    X(format, avformat_find_stream_info)                                                                               \
    X(format, avformat_open_input)                                                                                     \
    X(scale, sws_freeContext)                                                                                          \
    X(scale, sws_getContext)                                                                                           \
    X(scale, sws_scale)

namespace Libav {

// The functions, named as libav names them.
struct Functions
{
#define KESTOVA_LIBAV_MEMBER(library, name) decltype(&::name) name = nullptr;
    KESTOVA_LIBAV_FUNCTIONS(KESTOVA_LIBAV_MEMBER)
#undef KESTOVA_LIBAV_MEMBER
};

// Loads the libraries of the major versions the application was built
// against on the first call (from any thread; later calls wait for it) and
// keeps them. Null when one of them or one of its functions is missing: then
// no media file can be read, which every reader reports as "unreadable".
const Functions *functions();

} // namespace Libav
