#pragma once

#include "Recording.h"
#include "UserDefaults.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>

class QTimer;
class RecordingStore;
class Transcriber;

// Hands every finished recording without jobs/<stem>/words_all.json to the
// transcription queue, newest call first, at most twice per recording and
// process; not one whose file can't be read, nor one the store is still
// probing. Looks again every 5 seconds and after each change of the store;
// waits, counting nothing, while the workspace is not set up. Main thread.
class AutoTranscribeManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxAutoAttempts = 2;
    static constexpr std::chrono::milliseconds defaultInterval{5000};
    static inline const QString enabledKey = QStringLiteral("autoTranscribe");

    struct Options
    {
        Transcriber *transcriber = nullptr;     // Transcriber::shared() when null
        std::function<UserDefaults()> defaults; // the content application's when empty
        std::function<bool()> isReady; // the workspace is set up; always when empty (shared(): Workspace::isReady)
        std::chrono::milliseconds interval = defaultInterval;
    };

    explicit AutoTranscribeManager(QObject *parent = nullptr);
    explicit AutoTranscribeManager(Options options, QObject *parent = nullptr);

    // The application's manager, made on first use (main thread).
    static AutoTranscribeManager &shared();

    // Only the first call does anything: subscribes to the store, starts
    // the timer and evaluates once.
    void start(RecordingStore *store);
    void evaluate(RecordingStore *store);

    // On unless "autoTranscribe" holds false; off while the preferences can't be read.
    static bool isEnabled(const UserDefaults &defaults);

    int attempts(const QString &stem) const { return m_attempts.value(stem); }

private:
    bool needsTranscript(const Recording &recording, const QString &workspace) const;
    void enqueue(const Recording &recording, const QString &workspace);
    Transcriber &transcriber() const;

    Options m_options;
    QTimer *m_timer = nullptr;
    QSet<QString> m_queuedStems;
    QHash<QString, int> m_attempts;
    bool m_started = false;
};
