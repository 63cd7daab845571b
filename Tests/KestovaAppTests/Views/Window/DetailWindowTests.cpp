// A recording's detail pane in a real window on an X server (Xvfb), with
// the scene graph's own renderer so that the player draws the call's frames:
// run by the "RecordingDetailOnXvfb" test; skipped elsewhere.

#include "Views/Window/DetailFixture.h"

#include "Library/MediaFixtures.h"
#include "Library/VideoMetadata.h"
#include "QtPrinters.h"
#include "Views/Brand/ViewImages.h"
#include "WaitForFrame.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using Kind = Recording::Status::Kind;

class DetailWindow : public DetailFixture
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server";
        DetailFixture::SetUp();
    }

    static QString savePng(QQuickWindow &window, const QString &name)
    {
        const QString folder = qEnvironmentVariable("KESTOVA_TEST_OUTPUT", QDir::tempPath());
        QDir().mkpath(folder);
        const QString path = folder + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(window.grabWindow().save(path));
        return path;
    }

    // The item of that name in the scene, delegates included.
    static QQuickItem *find(QQuickItem *root, const QString &name)
    {
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }

    // The pane of `detail` in `window`, shown, its pictures served from the
    // store.
    void show(QQuickView &window, RecordingDetailModel *detail)
    {
        ViewImages::install(*window.engine(), {.recordings = &store});
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.setInitialProperties({{QStringLiteral("detail"), QVariant::fromValue(detail)}});
        window.setSource(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kestova/qml/Window/RecordingDetail.qml")));
        ASSERT_EQ(window.status(), QQuickView::Ready) << window.errors().value(0).toString().toStdString();
        window.resize(1280, 1500);
        window.show();
        ASSERT_TRUE(waitFor([&] { return window.isExposed(); }));
    }

    // How many different colours the picture has inside the item's upper
    // two thirds: the player's floating bar, below them, has many of its own.
    static int colours(QQuickWindow &window, QQuickItem *item)
    {
        const QImage picture = window.grabWindow();
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height() * 2 / 3));
        QSet<QRgb> seen;
        for (int y = int(rect.top()) + 4; y < int(rect.bottom()) - 4; y += 3) {
            for (int x = int(rect.left()) + 4; x < int(rect.right()) - 4; x += 3)
                seen.insert(picture.pixel(x, y));
        }
        return int(seen.size());
    }
};

TEST_F(DetailWindow, BothTabsThePlayerAndAClickedLine)
{
    const QString stem = QStringLiteral("2026-03-05_0900");
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("rec"))));
    ASSERT_TRUE(MediaFixtures::video(url(stem), 640, 360, 8));
    Recording r = recording(stem, Kind::Rendered);
    r.status.reelCount = 1;
    r.fileSize = QFileInfo(url(stem)).size();
    r.sidecar = Recording::Sidecar{.startedAt = detailNow,
                                   .endedAt = detailNow.addSecs(8),
                                   .roomCode = QStringLiteral("abc-defg-hij"),
                                   .callName = QStringLiteral("Pricing review"),
                                   .videoDevice = QStringLiteral("Integrated Camera"),
                                   .audioDevice = QStringLiteral("USB Microphone")};
    r.probe = VideoProbe{.duration = 8, .width = 640, .height = 360, .fps = 5};
    list({r});
    writeJob(stem, QStringLiteral("shortlist.json"), twoClips);
    writeReel(stem, QStringLiteral("A_pricing.mp4"));
    writeJob(stem, QStringLiteral("posts.json"), postsJson(stem, {{"p1", "b"}, {"p2", nullptr}}));
    QByteArray transcript;
    for (int i = 0; i < 8; ++i)
        transcript +=
            QStringLiteral("[0:%1|%2] Line %3 of the call.\n").arg(i, 2, 10, QLatin1Char('0')).arg(i).arg(i).toUtf8();
    writeJob(stem, QStringLiteral("call_ts.txt"), transcript);

    auto detail = pane(stem);
    ASSERT_TRUE(waitFor([&] { return detail->transcript()->lineCount() == 8; }));
    ASSERT_EQ(detail->tab(), DetailRules::Tab::Reels);

    QQuickView window;
    ASSERT_NO_FATAL_FAILURE(show(window, detail.get()));
    ASSERT_TRUE(waitForFrame(window));
    savePng(window, QStringLiteral("xvfb-detail-content"));

    // A clip preview from "Content" plays in the "Source call" tab.
    detail->player()->play(1, 6);
    EXPECT_EQ(detail->tab(), DetailRules::Tab::Source);
    ASSERT_TRUE(waitFor([&] { return detail->player()->player()->position() > 1500; }));
    QQuickItem *player = find(window.rootObject(), QStringLiteral("player"));
    ASSERT_TRUE(player);
    EXPECT_TRUE(waitFor([&] { return colours(window, player) > 20; })) << "the call's frames are drawn";
    savePng(window, QStringLiteral("xvfb-detail-source"));

    // A click on a line plays the call from there, past the former stop.
    QQuickItem *row = find(window.rootObject(), QStringLiteral("row5"));
    ASSERT_TRUE(row);
    const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    ASSERT_LT(centre.y(), window.height()) << "the row is on screen";
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(waitFor([&] { return detail->transcript()->currentId() == 5; }));
    EXPECT_FALSE(detail->player()->stopAt().has_value());
    EXPECT_TRUE(row->property("current").toBool());
    ASSERT_TRUE(waitFor([&] { return detail->player()->player()->position() >= 5000; }));
    ASSERT_TRUE(waitForFrame(window));
    savePng(window, QStringLiteral("xvfb-detail-clicked-line"));
    detail->hidden();
    EXPECT_NE(detail->player()->player()->playbackState(), QMediaPlayer::PlayingState);
}

// Opened on its call, the pane's player shows the call's first frame before
// anything plays, not an empty black box.
TEST_F(DetailWindow, ThePlayerShowsTheCallBeforeItPlays)
{
    const QString stem = QStringLiteral("2026-03-05_0900");
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("rec"))));
    ASSERT_TRUE(MediaFixtures::video(url(stem), 640, 360, 8));
    Recording r = recording(stem);
    r.fileSize = QFileInfo(url(stem)).size();
    r.probe = VideoProbe{.duration = 8, .width = 640, .height = 360, .fps = 5};
    list({r});
    auto detail = pane(stem);
    ASSERT_EQ(detail->tab(), DetailRules::Tab::Source);

    QQuickView window;
    ASSERT_NO_FATAL_FAILURE(show(window, detail.get()));
    QQuickItem *player = find(window.rootObject(), QStringLiteral("player"));
    ASSERT_TRUE(player);
    EXPECT_TRUE(waitFor([&] { return colours(window, player) > 20; })) << "the call's first frame is drawn";
    EXPECT_NE(detail->player()->player()->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_EQ(detail->player()->player()->position(), 0);
    savePng(window, QStringLiteral("xvfb-detail-first-frame"));
}

// A phone's portrait video, its frames stored sideways with a display
// rotation, stands upright in the player as ffmpeg (and the reels) show it.
TEST_F(DetailWindow, APortraitPhoneVideoStandsUprightInThePlayer)
{
    const QString stem = QStringLiteral("2026-03-05_0900");
    // Stored landscape, its left half white and its right half grey.
    const QString stored = home.path(QStringLiteral("stored.mp4"));
    ASSERT_TRUE(MediaFixtures::ffmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=gray:size=320x180:rate=5:duration=8,drawbox=x=0:y=0:w=160:h=180:color=white:t=fill"),
         QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("3")},
        stored));
    ASSERT_TRUE(MediaFixtures::rotated(stored, url(stem), 90));
    const QString reference = home.path(QStringLiteral("reference.png"));
    ASSERT_TRUE(MediaFixtures::ffmpeg({QStringLiteral("-i"), url(stem), QStringLiteral("-frames:v"), QStringLiteral("1")},
                                      reference));
    const QImage upright(reference);
    ASSERT_EQ(upright.size(), QSize(180, 320));
    const bool whiteOnTop = qGray(upright.pixel(90, 40)) > qGray(upright.pixel(90, 280));

    Recording r = recording(stem);
    r.fileSize = QFileInfo(url(stem)).size();
    r.probe = VideoMetadata::probe(url(stem));
    ASSERT_TRUE(r.probe);
    list({r});
    auto detail = pane(stem);
    QQuickView window;
    ASSERT_NO_FATAL_FAILURE(show(window, detail.get()));
    QQuickItem *player = find(window.rootObject(), QStringLiteral("player"));
    ASSERT_TRUE(player);
    // Above the player's bar: the picture's upper and lower parts in the
    // middle, and beside it, where a standing picture leaves black.
    const auto grey = [&](double x, double y) {
        const QPointF at = player->mapToScene(QPointF(player->width() * x, player->height() * y));
        return qGray(window.grabWindow().pixel(at.toPoint()));
    };
    EXPECT_TRUE(waitFor([&] { return grey(0.5, 0.2) > 100; })) << "the frame is drawn";
    EXPECT_EQ(grey(0.5, 0.2) > grey(0.5, 0.65), whiteOnTop) << grey(0.5, 0.2) << " " << grey(0.5, 0.65);
    EXPECT_TRUE(waitFor([&] { return grey(0.3, 0.4) < 40; })) << "narrower than the player: " << grey(0.3, 0.4);
    savePng(window, QStringLiteral("xvfb-detail-portrait"));
}

} // namespace
