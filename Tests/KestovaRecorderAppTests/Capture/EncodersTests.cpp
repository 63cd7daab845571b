#include "Capture/Encoders.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <gtest/gtest.h>

namespace {

// The capture file is only as current as its encoder: frames the encoder
// holds back are frames a crash loses, and on a machine that reads a camera
// at a few frames a second each one held is a third of a second or more.
TEST(Encoders, VideoEncoderHandsEachFrameBackBeforeTheNext)
{
    std::optional<Encoders::Video> video = Encoders::openVideo();
    ASSERT_TRUE(video);
    if (video->hardwareFrames)
        GTEST_SKIP() << "the graphics card's encoder keeps its own small queue";
    AVCodecContext *encoder = video->context.get();

    const Av::Frame frame = Av::makeFrame();
    frame->format = video->softwareFormat;
    frame->width = Encoders::width;
    frame->height = Encoders::height;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    const ptrdiff_t lines[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2], frame->linesize[3]};
    const Av::Packet packet = Av::makePacket();
    int packets = 0;
    for (int sent = 1; sent <= 10; ++sent) {
        ASSERT_GE(av_frame_make_writable(frame.get()), 0);
        av_image_fill_black(frame->data, lines, AVPixelFormat(frame->format), AVCOL_RANGE_MPEG, frame->width,
                            frame->height);
        frame->pts = sent;
        ASSERT_EQ(avcodec_send_frame(encoder, frame.get()), 0);
        while (avcodec_receive_packet(encoder, packet.get()) == 0) {
            ++packets;
            av_packet_unref(packet.get());
        }
        EXPECT_EQ(packets, sent) << "frames held back";
    }
}

} // namespace
