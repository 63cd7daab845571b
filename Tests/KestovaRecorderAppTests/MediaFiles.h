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
                info.framesPerSecond = av_q2d(stream->avg_frame_rate);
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

// A QuickTime movie fragmented every 5 s, as the capture writes it (small
// picture, so it is quick to make). Returns whether `ffmpeg` made it.
inline bool makeCaptureLikeMovie(const QString &path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"),
                                            QStringLiteral("-loglevel"),
                                            QStringLiteral("error"),
                                            QStringLiteral("-y"),
                                            QStringLiteral("-f"),
                                            QStringLiteral("lavfi"),
                                            QStringLiteral("-i"),
                                            QStringLiteral("testsrc2=size=320x240:rate=30"),
                                            QStringLiteral("-f"),
                                            QStringLiteral("lavfi"),
                                            QStringLiteral("-i"),
                                            QStringLiteral("sine=sample_rate=48000"),
                                            QStringLiteral("-t"),
                                            QString::number(seconds),
                                            QStringLiteral("-c:v"),
                                            QStringLiteral("libx264"),
                                            QStringLiteral("-g"),
                                            QStringLiteral("60"),
                                            QStringLiteral("-c:a"),
                                            QStringLiteral("aac"),
                                            QStringLiteral("-ac"),
                                            QStringLiteral("1"),
                                            QStringLiteral("-movflags"),
                                            QStringLiteral("+empty_moov"),
                                            QStringLiteral("-frag_duration"),
                                            QStringLiteral("5000000"),
                                            QStringLiteral("-f"),
                                            QStringLiteral("mov"),
                                            path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}
