#pragma once

#include "Recording.h"
#include "VideoProbe.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The application's one reader of media files. Every operation opens the file
// itself, by the bytes of its name (KVSupport::LocalPath), and blocks until
// done: call them off the main thread. They keep no
// shared state and may run concurrently, also for the same cache key. No
// operation reports why it failed; callers show a placeholder.
namespace VideoMetadata {

// Duration, displayed size (after the stream's display rotation) and frame
// rate of the first video stream. Absent when the file cannot be read or has
// no video stream (audio-only media, also with cover art).
std::optional<VideoProbe> probe(const QString &videoPath);

// What the recordings store learns of a recording in one reading of it.
struct Examination
{
    std::optional<VideoProbe> probe;                                // as `probe` gives it
    Recording::Unreadable unreadable = Recording::Unreadable::None; // None also when it can't tell
};

// The file's video facts, and whether anything in it plays: empty, not a
// file libav can open (a .mp4 cut before its index, random bytes), or one
// whose audio and video streams don't give a single frame (a capture's
// header alone) is unreadable. A file that is gone, can't be opened for
// reading, or a libav that can't be loaded tells nothing.
Examination examine(const QString &mediaPath);

// A file that holds audio or video, as libav reads it.
struct Media
{
    std::optional<double> durationSeconds; // absent when no finite length can be read
};

// Absent when libav can't read the file or finds no audio or video stream in
// it (cover art alone is no video).
std::optional<Media> media(const QString &mediaPath);

// A JPEG still (quality 80) of a recording at a tenth of its length, at most
// 10 s in, upright, fitted inside maxWidth × maxWidth. Cached as
// <cacheDir>/<key>.jpg and served from there while that file is not older
// than the video. `key` must be one plain file-name component.
std::optional<QByteArray> thumbnail(const QString &videoPath, const QString &key, const QString &cacheDir,
                                    int maxWidth);

// The same for a rendered reel: at 15 % of its length, at most 1.5 s in,
// fitted inside 360 × 640.
std::optional<QByteArray> reelPoster(const QString &videoPath, const QString &key, const QString &cacheDir);

} // namespace VideoMetadata
