#pragma once

// Media files for the capture and remux tests: fixtures made with the
// `ffmpeg` program from its generated sources, and what libav reads back
// from a file.

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

struct MediaInfo
{
    double durationSeconds = -1;
    QString videoCodec; // empty without a video track
    int width = 0;
    int height = 0;
    // The rate of the video's frame grid: a recording keeps its 30 frames a
    // second when a machine too busy to encode them all gives some up.
    double framesPerSecond = 0;
    QString audioCodec; // empty without an audio track
    int channels = 0;
    int sampleRate = 0;
};

// None when libav cannot open the file.
inline std::optional<MediaInfo> readMedia(const QString &path)
{
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    MediaInfo info;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        if (context->duration != AV_NOPTS_VALUE)
            info.durationSeconds = double(context->duration) / AV_TIME_BASE;
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVStream *stream = context->streams[i];
            const AVCodecParameters *parameters = stream->codecpar;
            const QString codec = QString::fromLatin1(avcodec_get_name(parameters->codec_id));
            if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
                info.videoCodec = codec;
                info.width = parameters->width;
                info.height = parameters->height;
                info.framesPerSecond = av_q2d(stream->r_frame_rate);
            } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
                info.audioCodec = codec;
                info.channels = parameters->ch_layout.nb_channels;
                info.sampleRate = parameters->sample_rate;
            }
        }
    }
    avformat_close_input(&context);
    return info;
}

// Whether the `ffmpeg` program ran with `arguments` and succeeded; what it
// wrote to its standard output goes to `output`.
inline bool runFfmpeg(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                       QStringLiteral("error"), QStringLiteral("-y")} +
                                               arguments);
    const bool ran =
        ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    if (output)
        *output = ffmpeg.readAllStandardOutput();
    return ran;
}

// A QuickTime movie fragmented every 5 s, as the capture writes it (small
// picture, so it is quick to make). Returns whether `ffmpeg` made it.
inline bool makeCaptureLikeMovie(const QString &path, int seconds)
{
    return runFfmpeg(QStringLiteral("-f lavfi -i testsrc2=size=320x240:rate=30 -f lavfi -i sine=sample_rate=48000 "
                                    "-t %1 -c:v libx264 -g 60 -c:a aac -ac 1 -movflags +empty_moov "
                                    "-frag_duration 5000000 -f mov")
                         .arg(seconds)
                         .split(u' ') +
                     QStringList{path});
}

// A capture killed before its first fragment: its header names the tracks,
// and not one frame follows. Returns whether it was made.
inline bool makeHeaderOnlyMovie(const QString &path)
{
    const QString whole = path + QStringLiteral(".whole.mov");
    if (!makeCaptureLikeMovie(whole, 6))
        return false;
    QFile source(whole);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    source.remove();
    const qsizetype firstFragment = bytes.indexOf("moof") - 4;
    QFile cut(path);
    return firstFragment > 0 && cut.open(QIODevice::WriteOnly) && cut.write(bytes.left(firstFragment)) == firstFragment;
}
