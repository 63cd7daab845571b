#include "Views/Recording/PlayerController.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <mutex>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcPlayer, "kestova.player")

double finiteOrZero(double seconds)
{
    return std::isfinite(seconds) ? seconds : 0;
}

// The sink a view draws from: the sink itself, or a VideoOutput's, which it
// gives through its invokable `videoSink` as the player's own setVideoOutput
// takes it.
QVideoSink *sinkOf(QObject *output)
{
    if (auto *sink = qobject_cast<QVideoSink *>(output))
        return sink;
    QVideoSink *sink = nullptr;
    if (output)
        QMetaObject::invokeMethod(output, "videoSink", Q_RETURN_ARG(QVideoSink *, sink));
    return sink;
}

} // namespace

// Shared by the backend's thread, which puts frames in, and the main thread,
// which takes them out; `controller` goes null under the lock before the
// controller goes, so nothing is posted to it after.
struct PlayerController::FrameRelay
{
    std::mutex lock;
    PlayerController *controller = nullptr;
    QVideoFrame newest;
    bool posted = false;
};

PlayerController::PlayerController(QObject *parent) : QObject(parent)
{
    m_player = new QMediaPlayer(this);
    // The audio thread of the media backend crashes when it has an output
    // but the machine has no audio device, so one is attached only when
    // there is a device to play to.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    // Made after the player, so that it goes after it: the backend stops
    // drawing before its sink goes.
    m_sink = new QVideoSink(this);
    m_player->setVideoSink(m_sink);
    m_relay = std::make_shared<FrameRelay>();
    m_relay->controller = this;
    connect(
        m_sink, &QVideoSink::videoFrameChanged, m_sink,
        [relay = m_relay](const QVideoFrame &frame) {
            const std::lock_guard<std::mutex> held(relay->lock);
            relay->newest = frame;
            if (relay->posted || !relay->controller)
                return;
            relay->posted = true;
            QMetaObject::invokeMethod(relay->controller, &PlayerController::deliverFrame, Qt::QueuedConnection);
        },
        Qt::DirectConnection);

    // The position moves only while the player plays, so the observer ticks
    // only then: a paused pane wakes nobody. A seek or a stop in between is
    // published when it happens.
    m_observer.setInterval(observerIntervalMs);
    connect(&m_observer, &QTimer::timeout, this, &PlayerController::observe);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::PlayingState) {
            m_observer.start();
        } else {
            m_observer.stop();
            observe();
        }
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia)
            showFirstFrame();
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this] {
        if (!m_observer.isActive())
            observe();
    });
}

PlayerController::PlayerController(const QUrl &url, QObject *parent) : PlayerController(parent)
{
    setUrl(url);
}

PlayerController::~PlayerController()
{
    {
        const std::lock_guard<std::mutex> held(m_relay->lock);
        m_relay->controller = nullptr;
    }
    pausePlayback();
    m_observer.stop();
}

void PlayerController::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    if (!m_url.isEmpty()) {
        qCWarning(lcPlayer) << "a player keeps its file; ignoring" << url;
        return;
    }
    m_url = url;
    if (m_videoOutput)
        open();
    Q_EMIT urlChanged();
}

bool PlayerController::opened() const
{
    return !m_player->source().isEmpty();
}

void PlayerController::open()
{
    if (opened() || m_url.isEmpty())
        return;
    // At the end the backend leaves the player stopped at the last position
    // without looping or moving on, which is how it should end here.
    m_player->setSource(m_url);
    // Asked for at once: the backend has the file open when setSource
    // returns but says so only an event later, by which time the window may
    // be busy drawing; decoding meanwhile, the frame is there sooner. The
    // status handler covers a backend that opens the file later.
    if (m_player->mediaStatus() == QMediaPlayer::LoadingMedia)
        showFirstFrame();
}

void PlayerController::showFirstFrame()
{
    // An opened file shows its first frame until it plays: the backend
    // draws nothing while stopped, and a pause from there decodes that one
    // frame and waits on it.
    if (m_player->playbackState() == QMediaPlayer::StoppedState && m_player->error() == QMediaPlayer::NoError)
        m_player->pause();
}

void PlayerController::deliverFrame()
{
    QVideoFrame frame;
    {
        const std::lock_guard<std::mutex> held(m_relay->lock);
        frame = std::exchange(m_relay->newest, QVideoFrame());
        m_relay->posted = false;
    }
    if (m_outputSink)
        m_outputSink->setVideoFrame(frame);
}

void PlayerController::reopen(const QUrl &url)
{
    setStopAt(std::nullopt);
    m_player->stop();
    // Through no file, so that the same path is read again from its start.
    m_player->setSource(QUrl());
    m_player->setSource(url);
    setCurrentTime(0);
    if (url != m_url) {
        m_url = url;
        Q_EMIT urlChanged();
    }
}

void PlayerController::setVideoOutput(QObject *output)
{
    if (output == m_videoOutput)
        return;
    if (m_videoOutput)
        disconnect(m_videoOutput, &QObject::destroyed, this, nullptr);
    m_videoOutput = output;
    m_outputSink = sinkOf(output);
    if (output) {
        connect(output, &QObject::destroyed, this, [this] { setVideoOutput(nullptr); });
        // What the player stands on shows at once; a file not yet opened is.
        if (m_outputSink)
            m_outputSink->setVideoFrame(m_sink->videoFrame());
        open();
    }
    Q_EMIT videoOutputChanged();
}

void PlayerController::play(double from, double to)
{
    open();
    from = finiteOrZero(from);
    // The old stop time must not pause the new range while the seek is under way.
    setStopAt(std::nullopt);
    m_player->setPosition(static_cast<qint64>(std::llround(std::max(from, 0.0) * 1000)));
    setCurrentTime(from);
    m_player->play();
    // A range given backwards stops at `from`; so does one whose end is not a number.
    setStopAt(from <= to ? to : from);
}

void PlayerController::playFrom(double from)
{
    open();
    from = finiteOrZero(from);
    setStopAt(std::nullopt);
    m_player->setPosition(static_cast<qint64>(std::llround(std::max(from, 0.0) * 1000)));
    setCurrentTime(from);
    m_player->play();
}

void PlayerController::pause()
{
    pausePlayback();
    setStopAt(std::nullopt);
}

void PlayerController::pausePlayback()
{
    // Only while playing: the backend answers a pause at the end of the
    // file by going back to the start.
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
}

QString PlayerController::timeText(double seconds) const
{
    const qint64 whole = static_cast<qint64>(std::floor(std::max(finiteOrZero(seconds), 0.0)));
    const qint64 hours = whole / 3600;
    const qint64 minutes = whole / 60 % 60;
    const QString secondsText = QStringLiteral("%1").arg(whole % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secondsText);
    return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
}

void PlayerController::observe()
{
    // No file, or one that cannot be read: there is no position to publish.
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (status == QMediaPlayer::NoMedia || status == QMediaPlayer::InvalidMedia)
        return;
    const double seconds = static_cast<double>(m_player->position()) / 1000.0;
    if (std::abs(seconds - m_currentTime) >= publishThresholdSeconds)
        setCurrentTime(seconds);
    if (m_stopAt && *m_stopAt <= seconds) {
        pausePlayback();
        setStopAt(std::nullopt);
    }
}

void PlayerController::setCurrentTime(double seconds)
{
    if (seconds == m_currentTime)
        return;
    m_currentTime = seconds;
    Q_EMIT currentTimeChanged();
}

void PlayerController::setStopAt(std::optional<double> seconds)
{
    if (seconds == m_stopAt)
        return;
    m_stopAt = seconds;
    Q_EMIT stopAtChanged();
}
