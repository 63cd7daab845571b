#pragma once

#include "Recording.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The transcription queue: one job at a time, first come first served,
// keyed by stem. A job links jobs/<stem>/src.mp4 to the media file, has
// ffmpeg write a 16 kHz mono call.wav and runs pipeline/transcribe.py on the
// job folder, with the tools of the workspace root. Lives on the main
// thread; a job's file work and child processes run on a worker thread that
// hands each state change to the main thread and waits for it.
class Transcriber : public QObject
{
    Q_OBJECT

public:
    struct State
    {
        enum class Kind { Idle, Queued, Running, Failed };
        Kind kind = Kind::Idle;
        QString text; // the running step or the failure

        bool operator==(const State &) const = default;

        static State queued() { return {Kind::Queued, {}}; }
        static State running(const QString &text) { return {Kind::Running, text}; }
        static State failed(const QString &text) { return {Kind::Failed, text}; }
    };

    using Completion = std::function<void()>;

    static const QString preparingText;
    static const QString extractingText;
    static const QString transcribingText;
    static const QString removedText;

    explicit Transcriber(QObject *parent = nullptr);

    // The application's queue, made on first use (main thread).
    static Transcriber &shared();

    // Queues the recording, or only adds the completion when its stem is
    // queued or running. A recording still being recorded, without video or
    // with an unsafe stem is not queued: the completion is called once, on
    // a later turn of the main thread, and no state changes. Every completion
    // runs once, on the main thread, after the stem's final state is set.
    void transcribe(const Recording &recording, const QString &workspace, Completion completion);

    bool isActive(const QString &stem) const;
    void clearError(const QString &stem);

    // Stems without an entry are idle.
    const QHash<QString, State> &states() const { return m_states; }
    State state(const QString &stem) const { return m_states.value(stem); }

Q_SIGNALS:
    void statesChanged();

private:
    struct Job
    {
        Recording recording;
        QString workspace;
    };

    void setState(const QString &stem, const std::optional<State> &state);
    void runNextIfIdle();
    void fireCompletions(const QString &stem);
    void run(const Job &job, const QString &stem);
    void finish(const QString &stem, const std::optional<QString> &failure);

    QHash<QString, State> m_states;
    QHash<QString, Job> m_jobs;
    QStringList m_order;
    QHash<QString, std::vector<Completion>> m_completions;
    std::optional<QString> m_activeStem;
};
