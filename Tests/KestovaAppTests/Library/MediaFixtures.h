#pragma once

// Tiny media files made at test time with the ffmpeg program from its lavfi
// sources, so that no sample media is checked in.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace MediaFixtures {

// Runs ffmpeg quietly with `arguments` then `output` (its folder made first);
// true when it wrote the file.
inline bool ffmpeg(const QStringList &arguments, const QString &output)
{
    QDir().mkpath(QFileInfo(output).absolutePath());
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                                        QStringLiteral("error"), QStringLiteral("-y")} +
                                                arguments + QStringList{output});
    if (!process.waitForFinished(120000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A video of `width` × `height` from `filter` (testsrc2 by default) at a low
// frame rate, MPEG-4 Part 2 so that it encodes fast.
inline bool video(const QString &output, int width, int height, double seconds,
                  const QString &filter = QStringLiteral("testsrc2"))
{
    const QString source =
        QStringLiteral("%1=size=%2x%3:rate=5:duration=%4").arg(filter).arg(width).arg(height).arg(seconds);
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source, QStringLiteral("-c:v"),
                   QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("5")},
                  output);
}

// A copy of `input` whose video stream carries a display rotation of
// `degrees` (the container's display matrix, as phones write it).
inline bool rotated(const QString &input, const QString &output, int degrees)
{
    return ffmpeg({QStringLiteral("-i"), input, QStringLiteral("-c"), QStringLiteral("copy"),
                   QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=%1").arg(degrees)},
                  output);
}

// An audio-only file of a sine tone: AAC, or MP3 for a .mp3.
inline bool audio(const QString &output, double seconds)
{
    // MP3 where the name asks for it: its container holds nothing else.
    const QString codec =
        output.endsWith(QStringLiteral(".mp3")) ? QStringLiteral("libmp3lame") : QStringLiteral("aac");
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=duration=%1").arg(seconds), QStringLiteral("-c:a"), codec},
                  output);
}

// A small call with picture and sound: a 320 x 180 test picture at 30 frames
// a second over a tone, as the pipeline's transcription and render take it.
inline bool call(const QString &output, int seconds)
{
    const QString length = QString::number(seconds);
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc2=size=320x180:rate=30:duration=") + length, QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=frequency=440:duration=") + length, QStringLiteral("-c:v"),
                   QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")},
                  output);
}

} // namespace MediaFixtures
