#pragma once

// Media files for the capture and remux tests: fixtures made with the
// `ffmpeg` program from its generated sources, and what libav reads back
// from a file, a recording's among them while it grows.

extern "C" {
#include <libavformat/avformat.h>
}

#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct MediaInfo
{
    double durationSeconds = -1;
    // How long each track plays; -1 without it.
    double videoSeconds = -1;
    double audioSeconds = -1;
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
            const double seconds =
                stream->duration == AV_NOPTS_VALUE ? -1 : double(stream->duration) * av_q2d(stream->time_base);
            if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
                info.videoCodec = codec;
                info.videoSeconds = seconds;
                info.width = parameters->width;
                info.height = parameters->height;
                info.framesPerSecond = av_q2d(stream->r_frame_rate);
            } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
                info.audioCodec = codec;
                info.audioSeconds = seconds;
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

// What the `ffmpeg` program reports at its error level while it decodes
// every frame of `path` ("Invalid NAL unit size" for a frame cut short);
// empty when all decode whole.
inline QString decodingErrors(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("ffmpeg did not finish");
    return QString::fromUtf8(ffmpeg.readAllStandardError()).trimmed();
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

// The recording in `folder`: its one .mov, if there is one yet.
inline QString movieIn(const QString &folder)
{
    const QStringList movies = QDir(folder).entryList({QStringLiteral("*.mov")}, QDir::Files);
    return movies.size() == 1 ? folder + u'/' + movies.constFirst() : QString();
}

// How much `movie` holds so far, read as the capture writes it, one whole
// fragment at a time; -1 when it can't be read yet.
inline double recordedSeconds(const QString &movie)
{
    // Read while it grows, a picture stream may not yet say its format:
    // libav's warnings about that are no news here.
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    const auto media = readMedia(movie);
    av_log_set_level(level);
    return media ? media->durationSeconds : -1;
}

// Waits until the recording in `folder` holds `seconds` or `ended` says
// there is no more to wait for. The movie is read again only when it has
// grown (a fragment written), so a slow machine only makes the wait longer.
inline bool waitForRecorded(const QString &folder, double seconds, const std::function<bool()> &ended)
{
    qint64 readAtSize = -1;
    return waitFor(
        [&] {
            if (ended())
                return true;
            const QString movie = movieIn(folder);
            const qint64 size = movie.isEmpty() ? -1 : QFileInfo(movie).size();
            if (size <= 0 || size == readAtSize)
                return false;
            readAtSize = size;
            return recordedSeconds(movie) >= seconds;
        },
        120000);
}
