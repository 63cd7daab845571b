#include "Views/Recording/PlayerController.h"

#include "QmlView.h"
#include "WaitFor.h"

#include <QAudioDevice>
#include <QFile>
#include <QImage>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// How far past its stop time a range may run: the observer's period plus slack.
constexpr double tolerance = 0.3;

// One 6-second H.264 clip with a tone, made once for the suite.
class PlayerControllerTest : public ::testing::Test
{
protected:
    // A portrait H.264 clip of `seconds` with a tone at `path`.
    static bool makeClip(const QString &path, int seconds)
    {
        const QString duration = QStringLiteral("duration=%1").arg(seconds);
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"),  QStringLiteral("-v"),
                      QStringLiteral("error"),     QStringLiteral("-y"),
                      QStringLiteral("-f"),        QStringLiteral("lavfi"),
                      QStringLiteral("-i"),        QStringLiteral("testsrc2=size=180x320:rate=25:") + duration,
                      QStringLiteral("-f"),        QStringLiteral("lavfi"),
                      QStringLiteral("-i"),        QStringLiteral("sine=") + duration,
                      QStringLiteral("-c:v"),      QStringLiteral("libx264"),
                      QStringLiteral("-preset"),   QStringLiteral("ultrafast"),
                      QStringLiteral("-pix_fmt"),  QStringLiteral("yuv420p"),
                      QStringLiteral("-c:a"),      QStringLiteral("aac"),
                      QStringLiteral("-shortest"), path});
        return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
    }

    static void SetUpTestSuite()
    {
        folder = std::make_unique<QTemporaryDir>();
        clip = QUrl::fromLocalFile(folder->filePath(QStringLiteral("clip.mp4")));
        made = makeClip(clip.toLocalFile(), 6);
        // The media devices are looked up once per process; without a sound
        // server that logs a warning, which belongs to no view.
        QMediaDevices::audioOutputs();
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override { ASSERT_TRUE(made) << "ffmpeg could not make the clip"; }

    static double position(const PlayerController &controller)
    {
        return static_cast<double>(controller.player()->position()) / 1000.0;
    }
    static bool playing(const PlayerController &controller)
    {
        return controller.player()->playbackState() == QMediaPlayer::PlayingState;
    }
    // Waits until the range has stopped by itself.
    static bool stopped(const PlayerController &controller)
    {
        return waitFor([&] { return !controller.stopAt() && !playing(controller); });
    }

    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline QUrl clip;
    static inline bool made = false;
};

TEST_F(PlayerControllerTest, PlaysARangeAndPausesAtItsEnd)
{
    PlayerController controller(clip);
    EXPECT_EQ(controller.currentTime(), 0);
    EXPECT_FALSE(controller.stopAt());

    controller.play(2.0, 4.0);
    EXPECT_EQ(controller.currentTime(), 2.0);
    EXPECT_EQ(controller.stopAt(), 4.0);
    EXPECT_TRUE(playing(controller));

    ASSERT_TRUE(stopped(controller));
    EXPECT_EQ(controller.player()->playbackState(), QMediaPlayer::PausedState);
    EXPECT_GE(position(controller), 4.0);
    EXPECT_LE(position(controller), 4.0 + tolerance);
    EXPECT_NEAR(controller.currentTime(), position(controller), tolerance);
}

TEST_F(PlayerControllerTest, ANegativeStartSeeksToTheStartButIsPublishedAsGiven)
{
    PlayerController controller(clip);
    controller.play(-3, 1);
    EXPECT_EQ(controller.currentTime(), -3);
    EXPECT_LT(position(controller), tolerance);

    // The first tick publishes the real position, near the start.
    ASSERT_TRUE(waitFor([&] { return controller.currentTime() != -3; }));
    EXPECT_GE(controller.currentTime(), 0);
    EXPECT_LE(controller.currentTime(), 0.25 + tolerance);
    ASSERT_TRUE(stopped(controller));
    EXPECT_NEAR(position(controller), 1.0, tolerance);
}

// A start that is not a finite number counts as 0 everywhere: the seek, the
// published position and the stop time (which would otherwise never stop).
TEST_F(PlayerControllerTest, AStartThatIsNotANumberCountsAsZero)
{
    const struct
    {
        double from;
        double to;
        double stopAt;
    } cases[] = {
        {nan, 1, 1}, {inf, 1, 1}, {-inf, 1, 1}, {nan, nan, 0}, {nan, -2, 0}, {1, nan, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.to);
        PlayerController controller(clip);
        controller.play(c.from, c.to);
        EXPECT_EQ(controller.currentTime(), std::isfinite(c.from) ? c.from : 0);
        EXPECT_EQ(controller.stopAt(), c.stopAt);
        EXPECT_LT(position(controller), std::isfinite(c.from) ? c.from + tolerance : tolerance);
    }

    PlayerController controller(clip);
    controller.play(nan, 1);
    ASSERT_TRUE(stopped(controller));
    EXPECT_NEAR(position(controller), 1.0, tolerance);
}

TEST_F(PlayerControllerTest, ABackwardsRangeStopsAtItsStart)
{
    PlayerController controller(clip);
    controller.play(3, 1);
    EXPECT_EQ(controller.stopAt(), 3.0);
    ASSERT_TRUE(stopped(controller));
    EXPECT_GE(position(controller), 3.0);
    EXPECT_LE(position(controller), 3.0 + tolerance);
}

TEST_F(PlayerControllerTest, ANewRangeReplacesTheOldStopTime)
{
    PlayerController controller(clip);
    controller.play(0.5, 1.0);
    // The old stop time (1.0) lies before the new range: were it kept, the
    // first tick would pause at 2.
    controller.play(2.0, 3.0);
    EXPECT_EQ(controller.stopAt(), 3.0);
    ASSERT_TRUE(stopped(controller));
    EXPECT_GE(position(controller), 3.0);
    EXPECT_LE(position(controller), 3.0 + tolerance);
}

TEST_F(PlayerControllerTest, ADirectSeekOfAPausedPlayerIsPublished)
{
    // Who drives the player itself does so through a view (here its sink).
    PlayerController controller(clip);
    QVideoSink view;
    controller.setVideoOutput(&view);
    // Opened in a view, the player stands paused on the first frame.
    ASSERT_TRUE(waitFor([&] { return controller.player()->playbackState() == QMediaPlayer::PausedState; }));
    controller.player()->setPosition(3500);
    ASSERT_TRUE(waitFor([&] { return controller.currentTime() != 0; }));
    EXPECT_NEAR(controller.currentTime(), 3.5, tolerance);
    EXPECT_FALSE(playing(controller));
}

// A file opened in a view stands on its first frame until it plays (the
// backend draws nothing while stopped); the first play starts from there.
TEST_F(PlayerControllerTest, AViewShowsTheFirstFrameBeforePlaying)
{
    PlayerController controller(clip);
    QVideoSink view;
    QImage shown;
    QObject::connect(&view, &QVideoSink::videoFrameChanged, &view, [&](const QVideoFrame &frame) {
        if (frame.isValid())
            shown = frame.toImage();
    });
    controller.setVideoOutput(&view);
    ASSERT_TRUE(waitFor([&] { return !shown.isNull(); }));
    // The test picture's top left is not the black of an empty view.
    EXPECT_NE(shown.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_FALSE(playing(controller));
    EXPECT_LT(position(controller), 100);
    EXPECT_EQ(controller.currentTime(), 0);

    controller.play(0, 0.5);
    ASSERT_TRUE(stopped(controller));
    EXPECT_NEAR(position(controller), 0.5, tolerance);
}

// Opened before its view is made (the pane's player, as the pane shows),
// the file's first frame is ready for the view as it comes, and the view
// does not open the file again.
TEST_F(PlayerControllerTest, AFileOpenedBeforeItsViewHasTheFirstFrameReadyForIt)
{
    PlayerController controller(clip);
    QList<QUrl> sources;
    QObject::connect(controller.player(), &QMediaPlayer::sourceChanged, controller.player(),
                     [&](const QUrl &source) { sources.append(source); });
    controller.open();
    EXPECT_EQ(sources, QList<QUrl>{clip});
    ASSERT_TRUE(waitFor([&] { return controller.player()->playbackState() == QMediaPlayer::PausedState; }));
    ASSERT_TRUE(waitFor([&] { return controller.player()->videoSink()->videoFrame().isValid(); }));

    QVideoSink view;
    controller.setVideoOutput(&view);
    // At once, without waiting for the backend.
    ASSERT_TRUE(view.videoFrame().isValid());
    EXPECT_NE(view.videoFrame().toImage().pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(sources, QList<QUrl>{clip});
    EXPECT_FALSE(playing(controller));
    EXPECT_EQ(controller.currentTime(), 0);
}

TEST_F(PlayerControllerTest, TheEndStopsPlaybackAndKeepsThePosition)
{
    PlayerController controller(clip);
    controller.play(4.5, 100);
    ASSERT_TRUE(waitFor([&] { return controller.player()->mediaStatus() == QMediaPlayer::EndOfMedia; }));
    EXPECT_FALSE(playing(controller));
    // Neither looped nor rewound: the next ticks publish the end.
    ASSERT_TRUE(waitFor([&] { return controller.currentTime() >= 6.0 - tolerance; }));
    EXPECT_GE(position(controller), 6.0 - tolerance);
    EXPECT_FALSE(playing(controller));

    // A view going away pauses: the stop time goes, the position stays.
    EXPECT_EQ(controller.stopAt(), 100.0);
    controller.pause();
    EXPECT_FALSE(controller.stopAt());
    EXPECT_GE(position(controller), 6.0 - tolerance);
    EXPECT_NE(controller.player()->playbackState(), QMediaPlayer::PlayingState);
}

TEST_F(PlayerControllerTest, NoTickOutlivesTheController)
{
    auto released = std::make_unique<PlayerController>(clip);
    int ticksAfterRelease = 0;
    bool isReleased = false;
    QObject::connect(released.get(), &PlayerController::currentTimeChanged, [&] {
        if (isReleased)
            ++ticksAfterRelease;
    });
    released->play(0, 6);
    ASSERT_TRUE(waitFor([&] { return released->currentTime() > 0; }));
    released.reset();
    isReleased = true;

    // A second player's ticks stand for the time that passes.
    PlayerController clock(clip);
    clock.play(0, 6);
    ASSERT_TRUE(waitFor([&] { return clock.currentTime() >= 1.5; }));
    EXPECT_EQ(ticksAfterRelease, 0);
}

// A recording's player shows nothing while the capture writes the file,
// then opens it; opened again, it reads the file as it is now.
TEST_F(PlayerControllerTest, ReopeningReadsTheFileAsItIsNow)
{
    const QString path = folder->filePath(QStringLiteral("capture.mov"));
    ASSERT_TRUE(makeClip(path, 2));
    PlayerController controller{QUrl()};
    EXPECT_EQ(controller.player()->mediaStatus(), QMediaPlayer::NoMedia);

    controller.reopen(QUrl::fromLocalFile(path));
    EXPECT_EQ(controller.filePath(), path);
    ASSERT_TRUE(waitFor([&] { return std::abs(controller.player()->duration() - 2000) < 300; }));
    controller.play(0.5, 1.5);

    // The file grew to its final length under the same name.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(clip.toLocalFile(), path));
    controller.reopen(QUrl::fromLocalFile(path));
    EXPECT_FALSE(controller.stopAt());
    EXPECT_EQ(controller.currentTime(), 0);
    ASSERT_TRUE(waitFor([&] { return std::abs(controller.player()->duration() - 6000) < 300; }));
    EXPECT_NE(controller.player()->playbackState(), QMediaPlayer::PlayingState);
}

TEST_F(PlayerControllerTest, TimesAreMinutesAndSeconds)
{
    const struct
    {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "0:00"},       {4.9, "0:04"},     {59.99, "0:59"}, {60, "1:00"},  {605, "10:05"},
        {3600, "1:00:00"}, {3725, "1:02:05"}, {-3, "0:00"},    {nan, "0:00"}, {inf, "0:00"},
    };
    const PlayerController controller;
    for (const auto &c : cases)
        EXPECT_EQ(controller.timeText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

// A pane makes its player before its view: the file is opened once, by the
// view that takes the picture (opening it earlier meant opening it twice).
// Without a view, playing opens it.
TEST_F(PlayerControllerTest, TheFileIsOpenedOnceWhenAViewOrPlaybackNeedsIt)
{
    PlayerController shown(clip);
    QList<QUrl> sources;
    QObject::connect(shown.player(), &QMediaPlayer::sourceChanged, shown.player(),
                     [&](const QUrl &source) { sources.append(source); });
    EXPECT_EQ(shown.player()->mediaStatus(), QMediaPlayer::NoMedia);
    {
        QmlView view;
        ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("PlayerView"),
                              {{QStringLiteral("controller"), QVariant::fromValue(&shown)}}, 400));
        EXPECT_EQ(sources, QList<QUrl>{clip});
        ASSERT_TRUE(waitFor([&] { return std::abs(shown.player()->duration() - 6000) < 300; }));
        ASSERT_TRUE(waitFor([&] { return shown.player()->playbackState() == QMediaPlayer::PausedState; }));
        view.expectNoWarnings();
    }
    // The view going does not open the file again.
    EXPECT_EQ(sources, QList<QUrl>{clip});
    EXPECT_EQ(shown.player()->playbackState(), QMediaPlayer::PausedState);

    PlayerController played(clip);
    EXPECT_EQ(played.player()->mediaStatus(), QMediaPlayer::NoMedia);
    played.play(1, 1.5);
    EXPECT_EQ(played.player()->source(), clip);
    ASSERT_TRUE(stopped(played));
    EXPECT_GE(position(played), 1.5); // it played to the range's end
}

// The view shows the controller's picture with rounded corners and the
// floating bar while paused. It takes the picture over while playback runs
// and gives it back when it goes, without a jump or a stop either time.
TEST_F(PlayerControllerTest, TheViewTakesThePictureAndGivesItBack)
{
    PlayerController controller(clip);
    controller.play(0.5, 2.5);
    ASSERT_TRUE(waitFor([&] { return controller.currentTime() >= 1.0; }));
    {
        QmlView view;
        QQuickItem *player = view.load(
            QStringLiteral("Kestova"), QStringLiteral("PlayerView"),
            {{QStringLiteral("controller"), QVariant::fromValue(&controller)}, {QStringLiteral("implicitHeight"), 320}},
            400);
        ASSERT_TRUE(player);
        QQuickItem *output = view.find(QStringLiteral("videoOutput"));
        EXPECT_EQ(controller.videoOutput(), output);
        EXPECT_TRUE(playing(controller));
        EXPECT_GE(position(controller), 1.0);

        // The frames reach the view's own sink (the software renderer of
        // the offscreen tests draws no video, so the picture is not looked at).
        QVideoSink *sink = nullptr;
        QMetaObject::invokeMethod(output, "videoSink", Q_RETURN_ARG(QVideoSink *, sink));
        ASSERT_TRUE(sink);
        int frames = 0;
        QObject::connect(sink, &QVideoSink::videoFrameChanged, sink, [&] { ++frames; });
        ASSERT_TRUE(waitFor([&] { return frames > 0; }));
        ASSERT_TRUE(stopped(controller));
        EXPECT_NEAR(position(controller), 2.5, tolerance);

        // Paused: the bar comes up.
        QQuickItem *bar = view.find(QStringLiteral("playerBar"));
        ASSERT_TRUE(waitFor([&] { return bar->opacity() == 1.0; }));
        // The corner is the surrounding colour, inside it the black frame.
        const QImage picture = view.grab();
        EXPECT_EQ(picture.pixelColor(1, 1), QColor(0x0c, 0x0b, 0x0a));
        EXPECT_EQ(picture.pixelColor(20, picture.height() / 2), QColor(Qt::black));
        EXPECT_EQ(view.find(QStringLiteral("times"))->property("text").toString(), QStringLiteral("0:02 / 0:06"));
        view.savePng(QStringLiteral("player-view"));

        // Full screen moves the picture into a window of its own and back.
        QQuickItem *stage = output->parentItem();
        ASSERT_EQ(stage->window(), &view.window());
        player->setProperty("fullScreen", true);
        ASSERT_TRUE(waitFor([&] { return stage->window() && stage->window() != &view.window(); }));
        EXPECT_EQ(stage->window()->visibility(), QWindow::FullScreen);
        player->setProperty("fullScreen", false);
        ASSERT_TRUE(waitFor([&] { return stage->window() == &view.window(); }));
        EXPECT_EQ(controller.videoOutput(), output);
        view.expectNoWarnings();
    }
    EXPECT_EQ(controller.videoOutput(), nullptr);
    EXPECT_NEAR(position(controller), 2.5, tolerance);
    controller.play(3, 3.5);
    ASSERT_TRUE(stopped(controller));
    EXPECT_NEAR(position(controller), 3.5, tolerance);
}

// The reel sheet plays as it opens, the keys on its Done, ringed; Escape
// closes it through its host and leaves the player paused without a stop
// time. Its title is the file name as typed.
TEST_F(PlayerControllerTest, TheClipSheetPlaysAndEscapeClosesItPaused)
{
    QmlView view;
    QQuickItem *host = view.loadData(QByteArrayLiteral(R"(
import QtQuick
import Kestova

Item {
    id: host
    property url reel
    property bool presenting: false
    property int dismissals: 0
    property alias sheet: reelSheet
    implicitHeight: 820

    ClipPlayerSheet {
        id: reelSheet
        url: host.reel
        title: "reel *1* <b>.mp4"
        shown: host.presenting
        onDismissed: {
            host.presenting = false;
            host.dismissals += 1;
        }
    }
}
)"),
                                     {{QStringLiteral("reel"), clip}}, 600);
    ASSERT_TRUE(host);
    auto *sheet = host->property("sheet").value<QObject *>();
    ASSERT_TRUE(sheet);
    auto *controller = sheet->property("controller").value<PlayerController *>();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->filePath(), clip.toLocalFile());

    // Keys go to an active window.
    view.window().show();
    view.window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window()));
    host->setProperty("presenting", true);
    ASSERT_TRUE(waitFor([&] { return sheet->property("opened").toBool(); }));
    ASSERT_TRUE(waitFor([&] { return playing(*controller) && controller->currentTime() > 0.5; }));
    auto *done = sheet->findChild<QQuickItem *>(QStringLiteral("done"));
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->hasActiveFocus());
    EXPECT_TRUE(done->property("visualFocus").toBool());
    auto *title = sheet->findChild<QQuickItem *>(QStringLiteral("reelTitle"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->property("text").toString().contains(QStringLiteral("reel *1* &lt;b&gt;.mp4")));
    view.savePng(QStringLiteral("clip-player-sheet"));

    controller->play(1, 5); // a range under way
    QTest::keyClick(&view.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !sheet->property("visible").toBool(); }));
    EXPECT_EQ(host->property("dismissals").toInt(), 1);
    EXPECT_FALSE(host->property("presenting").toBool());
    EXPECT_FALSE(playing(*controller));
    EXPECT_FALSE(controller->stopAt());
    view.expectNoWarnings();
}

} // namespace
