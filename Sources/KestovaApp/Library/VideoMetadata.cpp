#include "Library/VideoMetadata.h"

#include "Library/LibavHandles.h"
#include "LocalPath.h"
#include "PrivateFile.h"
#include "Recording.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kJpegQuality = 80;
constexpr double kFrameToleranceSeconds = 2.0;

// libav's functions, once openVideo or duration found them loaded.
const Libav::Functions &av()
{
    return *Libav::functions();
}

// Where in a video a still is taken: a share of its length, capped.
struct FrameRule
{
    double share;
    double capSeconds;
};

struct OpenVideo
{
    Libav::FormatInput input;
    AVStream *stream = nullptr; // the first video stream; owned by `input`
};

// The file opened with its streams found, or libav's error: opened by the
// bytes of its name, so that one that isn't UTF-8 opens too. Call only once
// libav is loaded.
struct OpenInput
{
    Libav::FormatInput input;
    int error = 0; // when `input` is null
};
OpenInput openInput(const QString &path)
{
    const QByteArray encoded = KVSupport::LocalPath::toNative(path);
    AVFormatContext *raw = nullptr;
    if (const int error = av().avformat_open_input(&raw, encoded.constData(), nullptr, nullptr); error < 0)
        return {.input = nullptr, .error = error};
    Libav::FormatInput input(raw);
    if (const int error = av().avformat_find_stream_info(input.get(), nullptr); error < 0)
        return {.input = nullptr, .error = error};
    return {.input = std::move(input)};
}

bool isAudio(const AVStream *stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
}

// Cover art of audio files is a "video" stream to libav, but not a picture track.
bool isPicture(const AVStream *stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// The input with its first real video stream.
std::optional<OpenVideo> withVideo(Libav::FormatInput input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream *const stream = input->streams[i];
        if (isPicture(stream))
            return OpenVideo{.input = std::move(input), .stream = stream};
    }
    return std::nullopt;
}

// The file opened for reading with its first real video stream.
std::optional<OpenVideo> openVideo(const QString &path)
{
    if (!Libav::functions())
        return std::nullopt;
    OpenInput opened = openInput(path);
    if (!opened.input)
        return std::nullopt;
    return withVideo(std::move(opened.input));
}

std::optional<double> durationSeconds(const AVFormatContext *input, const AVStream *stream)
{
    if (input->duration != AV_NOPTS_VALUE)
        return double(input->duration) / AV_TIME_BASE;
    if (stream->duration != AV_NOPTS_VALUE)
        return double(stream->duration) * av_q2d(stream->time_base);
    return std::nullopt;
}

// The display matrix of the stream (identity when it has none).
std::array<int32_t, 9> displayMatrix(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *data = av().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    std::array<int32_t, 9> matrix{1 << 16, 0, 0, 0, 1 << 16, 0, 0, 0, 1 << 30};
    if (data && size >= sizeof(matrix))
        std::memcpy(matrix.data(), data, sizeof(matrix));
    return matrix;
}

// Clockwise quarter turns (0 to 3) that make a decoded frame upright.
int uprightQuarterTurns(const AVStream *stream)
{
    const std::array<int32_t, 9> matrix = displayMatrix(stream);
    const double counterClockwise = av().av_display_rotation_get(matrix.data());
    if (std::isnan(counterClockwise))
        return 0;
    const long turns = std::lround(-counterClockwise / 90.0);
    return int(((turns % 4) + 4) % 4);
}

// The picture size as displayed: the bounding box of the coded rectangle
// after the display matrix.
QSize displayedSize(const AVStream *stream)
{
    const std::array<int32_t, 9> matrix = displayMatrix(stream);
    const double a = matrix[0] / 65536.0, b = matrix[1] / 65536.0;
    const double c = matrix[3] / 65536.0, d = matrix[4] / 65536.0;
    const double w = stream->codecpar->width, h = stream->codecpar->height;
    return QSize(int(std::lround(std::abs(a * w) + std::abs(c * h))),
                 int(std::lround(std::abs(b * w) + std::abs(d * h))));
}

double nominalFrameRate(const AVStream *stream)
{
    for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0)
            return av_q2d(rate);
    }
    return 0;
}

// Decodes the first frame at or after `seconds` − 2 s, starting from the key
// frame before `seconds`; at the end of the stream the last frame decoded.
Libav::Frame decodeFrameNear(OpenVideo &video, double seconds)
{
    AVStream *stream = video.stream;
    const AVCodec *codec = av().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    Libav::CodecContext decoder(av().avcodec_alloc_context3(codec));
    if (!decoder || av().avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        av().avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    for (unsigned i = 0; i < video.input->nb_streams; ++i) {
        if (video.input->streams[i] != stream)
            video.input->streams[i]->discard = AVDISCARD_ALL;
    }

    const double timeBase = av_q2d(stream->time_base);
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const int64_t target = start + int64_t(std::llround(seconds / timeBase));
    const int64_t earliest = start + int64_t(std::llround((seconds - kFrameToleranceSeconds) / timeBase));
    av().av_seek_frame(video.input.get(), stream->index, target, AVSEEK_FLAG_BACKWARD); // else decode from the start

    Libav::Packet packet(av().av_packet_alloc());
    Libav::Frame frame(av().av_frame_alloc());
    Libav::Frame last(av().av_frame_alloc());
    if (!packet || !frame || !last)
        return nullptr;
    bool haveLast = false;

    // Drains the decoder; true once a frame in the window was found.
    const auto receive = [&]() {
        while (av().avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            const int64_t pts = frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE || pts >= earliest)
                return true;
            av().av_frame_unref(last.get());
            av().av_frame_move_ref(last.get(), frame.get());
            haveLast = true;
        }
        return false;
    };

    while (av().av_read_frame(video.input.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == stream->index;
        const int sent = ours ? av().avcodec_send_packet(decoder.get(), packet.get()) : 0;
        av().av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN))
            continue; // a damaged packet; the next key frame recovers
        if (ours && receive())
            return frame;
    }
    av().avcodec_send_packet(decoder.get(), nullptr);
    if (receive())
        return frame;
    return haveLast ? std::move(last) : nullptr;
}

// The frame as an upright RGB image fitted inside `maxSize`, scaled down only.
std::optional<QImage> uprightImage(const AVFrame &frame, int quarterTurns, QSize maxSize)
{
    if (frame.width <= 0 || frame.height <= 0)
        return std::nullopt;
    const bool sideways = quarterTurns % 2 == 1;
    const double shownWidth = sideways ? frame.height : frame.width;
    const double shownHeight = sideways ? frame.width : frame.height;
    const double scale = std::min({1.0, maxSize.width() / shownWidth, maxSize.height() / shownHeight});
    const int outShownWidth = std::max(1, int(std::lround(shownWidth * scale)));
    const int outShownHeight = std::max(1, int(std::lround(shownHeight * scale)));
    const int outWidth = sideways ? outShownHeight : outShownWidth;
    const int outHeight = sideways ? outShownWidth : outShownHeight;

    Libav::Scaler scaler(av().sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), outWidth,
                                             outHeight, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler)
        return std::nullopt;
    // The scaler's vector code writes whole blocks of pixels, so past the
    // end of a row whose width is not a multiple of its block: 24 bytes past
    // the last row of a 360-pixel-wide picture that needs no scaling, which
    // in an image of its exact size is the heap's next block. It writes into
    // a frame of libav's own, whose rows and end are padded for that, and
    // the image is copied from there.
    Libav::Frame rgb(av().av_frame_alloc());
    if (!rgb)
        return std::nullopt;
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = outWidth;
    rgb->height = outHeight;
    if (av().av_frame_get_buffer(rgb.get(), 0) < 0 ||
        av().sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, rgb->data, rgb->linesize) !=
            outHeight)
        return std::nullopt;
    QImage image = QImage(rgb->data[0], outWidth, outHeight, rgb->linesize[0], QImage::Format_RGB888).copy();
    if (image.isNull())
        return std::nullopt;
    if (quarterTurns != 0)
        image = image.transformed(QTransform().rotate(90.0 * quarterTurns));
    return image;
}

std::optional<QByteArray> jpegBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// The cached still when it is at least as new as the video.
std::optional<QByteArray> freshCachedStill(const QString &cacheFile, const QString &videoPath)
{
    // The cache file is named as text, as every other reader and writer of
    // the cache names it; the video by the bytes of its name.
    const QFileInfo cached(cacheFile);
    const std::optional<KVSupport::LocalPath::Status> video = KVSupport::LocalPath::status(videoPath);
    if (!cached.exists() || !video ||
        cached.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() < video->modifiedMs)
        return std::nullopt;
    QFile file(cacheFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // A still cut short (a damaged disk, a copy that stopped) would stand
    // for the video for good, as an empty picture: made again instead. A
    // whole JPEG opens with its start marker and closes with its end marker.
    if (!bytes.startsWith("\xFF\xD8") || !bytes.endsWith("\xFF\xD9"))
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> posterFrame(const QString &videoPath, const QString &key, const QString &cacheDir,
                                      QSize maxSize, FrameRule rule)
{
    if (!Recording::isSafeStem(key))
        return std::nullopt;
    const QString cacheFile = cacheDir + u'/' + key + QStringLiteral(".jpg");
    if (std::optional<QByteArray> cached = freshCachedStill(cacheFile, videoPath))
        return cached;

    std::optional<OpenVideo> video = openVideo(videoPath);
    if (!video)
        return std::nullopt;
    const std::optional<double> duration = durationSeconds(video->input.get(), video->stream);
    if (!duration || !std::isfinite(*duration) || *duration <= 0)
        return std::nullopt;
    const double at = std::min(*duration * rule.share, rule.capSeconds);
    const Libav::Frame frame = decodeFrameNear(*video, at);
    if (!frame)
        return std::nullopt;
    const std::optional<QImage> image = uprightImage(*frame, uprightQuarterTurns(video->stream), maxSize);
    if (!image)
        return std::nullopt;
    const std::optional<QByteArray> bytes = jpegBytes(*image);
    if (!bytes)
        return std::nullopt;
    // Replaced in one step, so a concurrent reader sees the old or the new
    // still; a failed write only means the next request makes it again.
    KVSupport::PrivateFile::write(*bytes, cacheFile);
    return bytes;
}

// The facts of the video stream.
VideoProbe videoProbe(const AVFormatContext *input, const AVStream *stream)
{
    const QSize size = displayedSize(stream);
    std::optional<double> duration = durationSeconds(input, stream);
    if (duration && !std::isfinite(*duration))
        duration.reset();
    return VideoProbe{
        .duration = duration,
        .width = size.width(),
        .height = size.height(),
        .fps = nominalFrameRate(stream),
        .quarterTurns = uprightQuarterTurns(stream),
    };
}

// Whether an audio or video stream of `input` gives a frame, decoding from
// the start: the first that decodes ends the search, so a readable file
// costs a packet or two. At most `maxPackets` are read, so that a long file
// with nothing decodable is not read to its end.
bool decodesAFrame(AVFormatContext *input)
{
    constexpr int maxPackets = 500;
    std::vector<Libav::CodecContext> decoders(input->nb_streams);
    bool any = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream *stream = input->streams[i];
        const AVCodec *codec =
            isAudio(stream) || isPicture(stream) ? av().avcodec_find_decoder(stream->codecpar->codec_id) : nullptr;
        Libav::CodecContext decoder(codec ? av().avcodec_alloc_context3(codec) : nullptr);
        if (decoder) {
            // One thread: a frame comes out for the first packet that makes one.
            decoder->thread_count = 1;
            if (av().avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
                av().avcodec_open2(decoder.get(), codec, nullptr) < 0)
                decoder.reset();
        }
        if (decoder)
            any = true;
        else
            stream->discard = AVDISCARD_ALL;
        decoders[i] = std::move(decoder);
    }
    if (!any)
        return false;
    Libav::Packet packet(av().av_packet_alloc());
    Libav::Frame frame(av().av_frame_alloc());
    if (!packet || !frame)
        return false;
    for (int read = 0; read < maxPackets && av().av_read_frame(input, packet.get()) >= 0; ++read) {
        const int index = packet->stream_index;
        AVCodecContext *decoder = index >= 0 && unsigned(index) < decoders.size() ? decoders[index].get() : nullptr;
        const bool sent = decoder && av().avcodec_send_packet(decoder, packet.get()) >= 0;
        av().av_packet_unref(packet.get());
        if (sent && av().avcodec_receive_frame(decoder, frame.get()) >= 0)
            return true;
    }
    // What the decoders hold back until the end.
    for (const Libav::CodecContext &decoder : decoders) {
        if (decoder && av().avcodec_send_packet(decoder.get(), nullptr) >= 0 &&
            av().avcodec_receive_frame(decoder.get(), frame.get()) >= 0)
            return true;
    }
    return false;
}

} // namespace

namespace VideoMetadata {

std::optional<VideoProbe> probe(const QString &videoPath)
{
    const std::optional<OpenVideo> video = openVideo(videoPath);
    if (!video)
        return std::nullopt;
    return videoProbe(video->input.get(), video->stream);
}

Examination examine(const QString &mediaPath)
{
    using Unreadable = Recording::Unreadable;
    const std::optional<KVSupport::LocalPath::Status> file = KVSupport::LocalPath::status(mediaPath);
    if (!file || !Libav::functions())
        return {};
    if (file->regularFile && file->sizeBytes == 0)
        return {.probe = std::nullopt, .unreadable = Unreadable::Empty};
    OpenInput opened = openInput(mediaPath);
    if (!opened.input) {
        // What libav says of bytes it can't make sense of; an error of the
        // system (a file it may not read, one gone meanwhile) says nothing
        // of the file.
        const bool notMedia = opened.error == AVERROR_INVALIDDATA || opened.error == AVERROR_EOF ||
                              opened.error == AVERROR_STREAM_NOT_FOUND || opened.error == AVERROR_DEMUXER_NOT_FOUND;
        return {.probe = std::nullopt, .unreadable = notMedia ? Unreadable::NoMedia : Unreadable::None};
    }
    AVFormatContext *const input = opened.input.get();
    bool media = false;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        media = media || isAudio(input->streams[i]) || isPicture(input->streams[i]);
    if (!media)
        return {.probe = std::nullopt, .unreadable = Unreadable::NoMedia};
    std::optional<VideoProbe> facts;
    for (unsigned i = 0; i < input->nb_streams && !facts; ++i) {
        if (isPicture(input->streams[i]))
            facts = videoProbe(input, input->streams[i]);
    }
    if (!decodesAFrame(input))
        return {.probe = std::nullopt, .unreadable = Unreadable::NoFrames};
    return {.probe = facts};
}

std::optional<Media> media(const QString &mediaPath)
{
    if (!Libav::functions())
        return std::nullopt;
    const OpenInput opened = openInput(mediaPath);
    if (!opened.input)
        return std::nullopt;
    const AVFormatContext *input = opened.input.get();
    bool playable = false;
    std::optional<double> longestStream;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        playable = playable || isAudio(stream) || isPicture(stream);
        if (stream->duration != AV_NOPTS_VALUE)
            longestStream = std::max(longestStream.value_or(0.0), double(stream->duration) * av_q2d(stream->time_base));
    }
    if (!playable)
        return std::nullopt;
    // The container's length, else the longest stream's.
    std::optional<double> seconds =
        input->duration != AV_NOPTS_VALUE ? std::optional(double(input->duration) / AV_TIME_BASE) : longestStream;
    if (seconds && !std::isfinite(*seconds))
        seconds.reset();
    return Media{.durationSeconds = seconds};
}

std::optional<QByteArray> thumbnail(const QString &videoPath, const QString &key, const QString &cacheDir, int maxWidth)
{
    return posterFrame(videoPath, key, cacheDir, QSize(maxWidth, maxWidth),
                       FrameRule{.share = 0.1, .capSeconds = 10.0});
}

std::optional<QByteArray> reelPoster(const QString &videoPath, const QString &key, const QString &cacheDir)
{
    return posterFrame(videoPath, key, cacheDir, QSize(360, 640), FrameRule{.share = 0.15, .capSeconds = 1.5});
}

} // namespace VideoMetadata
