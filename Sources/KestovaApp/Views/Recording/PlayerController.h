#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QAudioOutput;
class QVideoSink;

// One media player for one file, with the playback position published for
// views to follow and a stop time at which playback pauses by itself.
// Callers may drive `player` directly (play, pause, seek); the published
// position follows at the next observer tick while it plays, at once when
// it does not (the observer ticks only during playback). Main thread only.
//
// C++ makes it with its file; QML writes `url` once when it declares one.
// The player never changes after that. The file is opened when a view takes
// the picture, playback is asked for through the controller or `open` is
// called, not before. The player draws into the controller's own sink, which
// hands each frame on to the view of the moment: views come and go without
// the file being opened again, and a file opened before its view is made
// has its first frame ready for it. Who drives `player` directly does so
// through a view or after `open`.
class PlayerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString filePath READ filePath NOTIFY urlChanged)
    Q_PROPERTY(QMediaPlayer *player READ player CONSTANT)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    // The stop time in seconds, or null when none is set.
    Q_PROPERTY(QVariant stopAt READ stopAtValue NOTIFY stopAtChanged)
    // Where the picture goes (a VideoOutput); null sends it nowhere visible.
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)

public:
    // The observer's period, and the smallest move that is published.
    static constexpr int observerIntervalMs = 250;
    static constexpr double publishThresholdSeconds = 0.2;

    explicit PlayerController(QObject *parent = nullptr);
    explicit PlayerController(const QUrl &url, QObject *parent = nullptr);
    // Pauses the player and ends the observer: no tick outlives the controller.
    ~PlayerController() override;

    QUrl url() const { return m_url; }
    QString filePath() const { return m_url.toLocalFile(); }
    // Sets the file once; a later, different file is refused with a warning.
    void setUrl(const QUrl &url);
    // Opens `url` afresh in place of the file shown so far (a recording's
    // capture ended: its final file, or the same one, now complete), stopped
    // at the start without a stop time. An empty `url` shows nothing.
    void reopen(const QUrl &url);

    QMediaPlayer *player() const { return m_player; }
    double currentTime() const { return m_currentTime; }
    std::optional<double> stopAt() const { return m_stopAt; }
    QVariant stopAtValue() const { return m_stopAt ? QVariant(*m_stopAt) : QVariant(); }

    QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output);

    // Gives the player its file, if it has none yet, and has it stand on the
    // first frame: a view made afterwards shows that frame as it comes.
    void open();

    // Plays from `from` and pauses by itself at the later of the two times
    // (seconds). A negative `from` seeks to the start but is published as
    // given; a `from` that is not a finite number counts as 0.
    Q_INVOKABLE void play(double from, double to);
    // Plays from `from` on without a stop time (a transcript line), so the
    // call runs on past any earlier stop.
    Q_INVOKABLE void playFrom(double from);

    // Pauses and forgets the stop time: what a view does as it goes away.
    Q_INVOKABLE void pause();

    // "m:ss", or "h:mm:ss" from an hour on; negative and non-finite times
    // read as 0.
    Q_INVOKABLE QString timeText(double seconds) const;

Q_SIGNALS:
    void urlChanged();
    void currentTimeChanged();
    void stopAtChanged();
    void videoOutputChanged();

private:
    struct FrameRelay;

    // Whether the player has been given the file.
    bool opened() const;
    void showFirstFrame();
    // On the main thread: the newest frame the relay holds, to the view.
    void deliverFrame();
    void observe();
    void pausePlayback();
    void setCurrentTime(double seconds);
    void setStopAt(std::optional<double> seconds);

    QUrl m_url;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audio = nullptr;
    // Where the player draws, whether or not a view shows it (the player's
    // clock only runs while something takes its frames).
    QVideoSink *m_sink = nullptr;
    // Frames come on the backend's thread; the relay keeps the newest for
    // the main thread, so that a busy main thread holds one, not a queue.
    std::shared_ptr<FrameRelay> m_relay;
    QPointer<QObject> m_videoOutput;
    // The view's own sink, which its item draws from.
    QPointer<QVideoSink> m_outputSink;
    QTimer m_observer;
    double m_currentTime = 0;
    std::optional<double> m_stopAt;
};
