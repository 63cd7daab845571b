#include "Library/VideoMetadata.h"

#include "Library/MediaFixtures.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

void setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

QDateTime modified(const QString &path)
{
    return QFileInfo(path).lastModified();
}

int brightness(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

class VideoMetadataTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(VideoMetadataTest, ProbeReadsDurationSizeAndRateAndTurnsRotatedStreamsUpright)
{
    const QString landscape = path(QStringLiteral("landscape.mp4"));
    ASSERT_TRUE(MediaFixtures::video(landscape, 1920, 1080, 2));
    const QString portrait = path(QStringLiteral("portrait.mp4"));
    ASSERT_TRUE(MediaFixtures::rotated(landscape, portrait, 90));

    const std::optional<VideoProbe> wide = VideoMetadata::probe(landscape);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width, 1920);
    EXPECT_EQ(wide->height, 1080);
    EXPECT_DOUBLE_EQ(wide->fps, 5.0);
    ASSERT_TRUE(wide->duration);
    EXPECT_NEAR(*wide->duration, 2.0, 0.25);

    const std::optional<VideoProbe> tall = VideoMetadata::probe(portrait);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->width, 1080);
    EXPECT_EQ(tall->height, 1920);
    // The turn a player gives the decoded frames to show them so: three
    // quarters clockwise for this tag, as ffmpeg shows it (the still's test
    // below compares the two).
    EXPECT_EQ(wide->quarterTurns, 0);
    EXPECT_EQ(tall->quarterTurns, 3);
}

TEST_F(VideoMetadataTest, AudioOnlyAndMissingFilesGiveNoProbeAndNoStill)
{
    const QString audio = path(QStringLiteral("call.m4a"));
    ASSERT_TRUE(MediaFixtures::audio(audio, 1));
    // Cover art is a picture stream to libav, not a video.
    const QString withCover = path(QStringLiteral("song.mp3"));
    ASSERT_TRUE(MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("sine=duration=1"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                       QStringLiteral("-i"), QStringLiteral("color=red:size=64x64:duration=0.04"),
                                       QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-map"),
                                       QStringLiteral("1:v"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                       QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                                       QStringLiteral("-disposition:v:0"), QStringLiteral("attached_pic")},
                                      withCover));
    const QString cache = path(QStringLiteral("thumbs"));

    for (const QString &file : {audio, withCover}) {
        EXPECT_FALSE(VideoMetadata::probe(file)) << file.toStdString();
        EXPECT_FALSE(VideoMetadata::thumbnail(file, QStringLiteral("call"), cache, 640)) << file.toStdString();
    }
    EXPECT_FALSE(VideoMetadata::probe(path(QStringLiteral("gone.mp4"))));

    // A kept still does not stand in for a video that is gone.
    writeFile(path(QStringLiteral("thumbs/gone.jpg")), "kept");
    EXPECT_FALSE(VideoMetadata::thumbnail(path(QStringLiteral("gone.mp4")), QStringLiteral("gone"), cache, 640));
}

TEST_F(VideoMetadataTest, StillsFitTheirBoxAndAreCachedInMissingFolders)
{
    const QString landscape = path(QStringLiteral("call.mp4"));
    ASSERT_TRUE(MediaFixtures::video(landscape, 1920, 1080, 1));
    const QString reel = path(QStringLiteral("reel.mp4"));
    ASSERT_TRUE(MediaFixtures::video(reel, 1080, 1920, 1));

    const QString thumbs = path(QStringLiteral("state/thumbs"));
    const std::optional<QByteArray> thumb = VideoMetadata::thumbnail(landscape, QStringLiteral("call"), thumbs, 640);
    ASSERT_TRUE(thumb);
    const QImage thumbImage = QImage::fromData(*thumb, "JPEG");
    EXPECT_EQ(thumbImage.size(), QSize(640, 360));
    EXPECT_EQ(readFile(thumbs + QStringLiteral("/call.jpg")), *thumb);

    const QString posters = path(QStringLiteral("state/thumbs/reels/2025-03-01_1015"));
    const std::optional<QByteArray> poster = VideoMetadata::reelPoster(reel, QStringLiteral("A1_hook"), posters);
    ASSERT_TRUE(poster);
    EXPECT_EQ(QImage::fromData(*poster, "JPEG").size(), QSize(360, 640));
    EXPECT_TRUE(QFileInfo::exists(posters + QStringLiteral("/A1_hook.jpg")));
}

// Stills that need no scaling, 360 pixels wide: a reel at the poster's size
// and a small call under the thumbnail's. With the heap's limit for giving a
// large block a mapping of its own raised, each image lies between other
// blocks, so a write past its end spoils the next block's header, which the C
// library checks when the image is freed (and stops the process). A
// sanitizer's allocator ignores the limit, and the scaler's own writes are not
// checked there, so only the plain build shows such a write.
TEST_F(VideoMetadataTest, StillsThatNeedNoScalingStayInsideTheirImage)
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    const QString reel = path(QStringLiteral("reel.mp4"));
    ASSERT_TRUE(MediaFixtures::video(reel, 360, 640, 1));
    const QString call = path(QStringLiteral("call.mp4"));
    ASSERT_TRUE(MediaFixtures::video(call, 360, 202, 1));

    const std::optional<QByteArray> poster =
        VideoMetadata::reelPoster(reel, QStringLiteral("A1_hook"), path(QStringLiteral("posters")));
    ASSERT_TRUE(poster);
    EXPECT_EQ(QImage::fromData(*poster, "JPEG").size(), QSize(360, 640));
    const std::optional<QByteArray> thumb =
        VideoMetadata::thumbnail(call, QStringLiteral("call"), path(QStringLiteral("thumbs")), 640);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(QImage::fromData(*thumb, "JPEG").size(), QSize(360, 202));
}

TEST_F(VideoMetadataTest, StillOfRotatedVideoIsUpright)
{
    // Stored landscape with its left half white; shown turned a quarter, so
    // the white half must end up where a player shows it.
    const QString stored = path(QStringLiteral("stored.mp4"));
    ASSERT_TRUE(MediaFixtures::ffmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=black:size=320x180:rate=5:duration=1,drawbox=x=0:y=0:w=160:h=180:color=white:t=fill"),
         QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("3")},
        stored));
    const QString shown = path(QStringLiteral("shown.mp4"));
    ASSERT_TRUE(MediaFixtures::rotated(stored, shown, 90));
    // ffmpeg's own upright rendering of the same file is the reference.
    const QString reference = path(QStringLiteral("reference.png"));
    ASSERT_TRUE(MediaFixtures::ffmpeg({QStringLiteral("-i"), shown, QStringLiteral("-frames:v"), QStringLiteral("1")},
                                      reference));
    const QImage expected(reference);
    ASSERT_EQ(expected.size(), QSize(180, 320));

    const std::optional<QByteArray> still =
        VideoMetadata::thumbnail(shown, QStringLiteral("shown"), path(QStringLiteral("thumbs")), 640);
    ASSERT_TRUE(still);
    const QImage image = QImage::fromData(*still, "JPEG");
    ASSERT_EQ(image.size(), QSize(180, 320));
    for (const QPoint probe : {QPoint(90, 40), QPoint(90, 280)})
        EXPECT_NEAR(brightness(image, probe.x(), probe.y()), brightness(expected, probe.x(), probe.y()), 40);
}

TEST_F(VideoMetadataTest, CacheIsUsedWhileNotOlderThanTheVideo)
{
    const QString video = path(QStringLiteral("call.mp4"));
    ASSERT_TRUE(MediaFixtures::video(video, 320, 180, 1));
    const QString thumbs = path(QStringLiteral("thumbs"));
    const QString cacheFile = thumbs + QStringLiteral("/call.jpg");
    const QDateTime videoTime = QDateTime::currentDateTime().addSecs(-60);
    setModified(video, videoTime);

    // Same time as the video: served byte for byte without opening the video.
    QImage other(4, 4, QImage::Format_RGB32);
    other.fill(Qt::red);
    QByteArray cachedStill;
    QBuffer buffer(&cachedStill);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && other.save(&buffer, "JPEG"));
    writeFile(cacheFile, cachedStill);
    setModified(cacheFile, videoTime);
    EXPECT_EQ(VideoMetadata::thumbnail(video, QStringLiteral("call"), thumbs, 640), cachedStill);

    // Cut short, or not a picture at all: made again and rewritten.
    for (const QByteArray &damaged : {cachedStill.left(cachedStill.size() / 2), QByteArray("not a still")}) {
        writeFile(cacheFile, damaged);
        setModified(cacheFile, videoTime);
        const std::optional<QByteArray> remade = VideoMetadata::thumbnail(video, QStringLiteral("call"), thumbs, 640);
        ASSERT_TRUE(remade);
        EXPECT_EQ(QImage::fromData(*remade, "JPEG").size(), QSize(320, 180));
        EXPECT_EQ(readFile(cacheFile), *remade);
    }

    // One second older than the video: made again and rewritten.
    setModified(cacheFile, videoTime.addSecs(-1));
    const std::optional<QByteArray> fresh = VideoMetadata::thumbnail(video, QStringLiteral("call"), thumbs, 640);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(QImage::fromData(*fresh, "JPEG").isNull());
    EXPECT_EQ(readFile(cacheFile), *fresh);

    // Unchanged video: the same bytes again, the file left as it is.
    const QDateTime written = modified(cacheFile);
    EXPECT_EQ(VideoMetadata::thumbnail(video, QStringLiteral("call"), thumbs, 640), fresh);
    EXPECT_EQ(modified(cacheFile), written);

    // Touched video: made again.
    writeFile(cacheFile, "stale");
    setModified(cacheFile, written);
    setModified(video, written.addSecs(5));
    const std::optional<QByteArray> again = VideoMetadata::thumbnail(video, QStringLiteral("call"), thumbs, 640);
    ASSERT_TRUE(again);
    EXPECT_NE(*again, QByteArray("stale"));
    EXPECT_EQ(readFile(cacheFile), *again);
}

TEST_F(VideoMetadataTest, KeyThatIsNotOneFileNameIsRefused)
{
    const QString video = path(QStringLiteral("call.mp4"));
    ASSERT_TRUE(MediaFixtures::video(video, 320, 180, 1));
    const QString thumbs = path(QStringLiteral("state/thumbs"));
    for (const QString &key : {QStringLiteral("../escape"), QStringLiteral(".."), QString()})
        EXPECT_FALSE(VideoMetadata::thumbnail(video, key, thumbs, 640)) << key.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("state/escape.jpg"))));
}

} // namespace
