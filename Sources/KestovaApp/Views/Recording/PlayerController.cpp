#include "Views/Recording/PlayerController.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QVideoSink>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcPlayer, "kestova.player")

double finiteOrZero(double seconds)
{
    return std::isfinite(seconds) ? seconds : 0;
}

} // namespace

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
    m_offscreenSink = new QVideoSink(this);
    m_player->setVideoSink(m_offscreenSink);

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
    // A file opened in a view shows its first frame until it plays: the
    // backend draws nothing while stopped, and a pause from there decodes
    // that one frame and waits on it.
    if (m_videoOutput && m_player->playbackState() == QMediaPlayer::StoppedState &&
        m_player->error() == QMediaPlayer::NoError)
        m_player->pause();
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
    // The media backend keeps sending frames to the sink it had when the
    // file was opened, so an open file is opened again around the change, at
    // the same position and in the same state.
    const bool wasOpen = opened();
    const qint64 position = m_player->position();
    const QMediaPlayer::PlaybackState state = m_player->playbackState();
    if (wasOpen)
        m_player->setSource(QUrl());
    if (output) {
        m_player->setVideoOutput(output);
        // A view that goes away hands the frames back to the offscreen sink
        // before its own sink goes.
        connect(output, &QObject::destroyed, this, [this] { setVideoOutput(nullptr); });
    } else {
        m_player->setVideoSink(m_offscreenSink);
    }
    if (wasOpen) {
        m_player->setSource(m_url);
        m_player->setPosition(position);
        if (state == QMediaPlayer::PlayingState)
            m_player->play();
        else if (state == QMediaPlayer::PausedState)
            m_player->pause();
    } else if (output) {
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
