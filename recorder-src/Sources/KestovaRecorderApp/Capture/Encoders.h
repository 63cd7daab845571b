#pragma once

#include "Capture/AvHandles.h"

#include <optional>

// The encoders of a capture file: H.264 1920x1080 at 30 frames per second,
// 5,000,000 bit/s, a key frame at least every 60 frames; AAC mono 48 kHz at
// 96,000 bit/s. Both with global headers, as a QuickTime file wants them.
namespace Encoders {

inline constexpr int width = 1920;
inline constexpr int height = 1080;
inline constexpr AVRational frameRate{30, 1};
inline constexpr int sampleRate = 48000;

struct Video
{
    Av::CodecContext context;
    // Set when the encoder runs on the graphics card: frames are handed in
    // as `softwareFormat` and uploaded into this pool first.
    Av::Buffer hardwareFrames;
    AVPixelFormat softwareFormat = AV_PIX_FMT_YUV420P;
};

// VAAPI when the machine has a working H.264 encoder there, else libx264
// with a fast preset that hands each frame back before the next one comes.
// None when neither opens.
std::optional<Video> openVideo();

Av::CodecContext openAudio();

} // namespace Encoders
