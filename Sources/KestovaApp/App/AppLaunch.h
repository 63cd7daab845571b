#pragma once

#include "ChatRecord.h"

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class Model;
class Onboarding;
class TranscriptionQueue;

// The start-up order of the windowed program: the agents, the automatic
// pipeline (started exactly once), settings sync, the update checks and the
// background set-up. What it starts is handed in as `Services`, so the order
// is tested with fakes and a subsystem that has not landed is a no-op.
// Main thread.
class AppLaunch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application's start-up order")
    Q_PROPERTY(bool background READ background CONSTANT)

public:
    struct Services
    {
        // The pipeline, in the order `startPipeline` calls them.
        std::function<void()> startTranscription;
        std::function<void()> startDiscovery;
        std::function<void()> startScheduler;
        std::function<void(const QHash<QString, ChatRecord> &)> startRenderQueue;

        // The earlier recorder's folder exists, or the earlier recorder runs.
        std::function<bool()> legacyRecorderSeen;
        std::function<bool()> recorderAgentWasRegistered;
        std::function<void()> ensureRecorderAgent;
        std::function<void()> ensureSchedulerAgent;

        // Set the test, then start; each service ignores a second start.
        std::function<void(std::function<bool()> hasSetup)> startSettingsSync;
        std::function<void(std::function<bool()> jobsRunning)> startUpdates;
    };

    // Queues the legacy check for the next turn of the event loop: the
    // agents are ensured when there is a trace of the earlier recorder or the
    // recorder's agent was registered before. Finishing the wizard ensures
    // the agents and runs the background set-up, as a start with set-up
    // complete does.
    AppLaunch(Model &model, Onboarding &onboarding, const TranscriptionQueue &transcription, bool background,
              Services services, QObject *parent = nullptr);

    bool background() const { return m_background; }
    bool started() const { return m_started; }

    // Launch has finished: the pipeline starts when the stored wizard record
    // is complete.
    void launchFinished();

    // The first call starts the store's watching, a refresh, transcription,
    // discovery, the scheduler and the render queue with the chats; later
    // calls do nothing.
    Q_INVOKABLE void startPipeline();

    // The root view was shown: agents (wizard finished or a legacy trace),
    // settings sync, updates, and the background set-up once the wizard is
    // finished.
    Q_INVOKABLE void rootShown();

    // A run status, the Model's busy flag, or a queued or running
    // transcription.
    bool jobsRunning() const;

private:
    void ensureAgents();

    Model &m_model;
    Onboarding &m_onboarding;
    const TranscriptionQueue &m_transcription;
    const bool m_background;
    const Services m_services;
    bool m_started = false;
};
