#include "App/AppLaunch.h"

#include "App/Model.h"
#include "BackgroundLaunch.h"
#include "Library/RecordingStore.h"
#include "Views/Setup/Onboarding.h"

#include <QTimer>

AppLaunch::AppLaunch(Model &model, Onboarding &onboarding, const TranscriptionQueue &transcription, bool background,
                     Services services, QObject *parent)
    : QObject(parent), m_model(model), m_onboarding(onboarding), m_transcription(transcription),
      m_background(background), m_services(std::move(services))
{
    QTimer::singleShot(0, this, [this] {
        if (m_services.legacyRecorderSeen() || m_services.recorderAgentWasRegistered())
            ensureAgents();
    });
    // Finishing the wizard is the first start with set-up complete: the
    // recorder and the scheduler agent are put in place now, not at the next
    // start. Queued, so the main window's first frame does not wait for it.
    connect(&m_onboarding, &Onboarding::finished, this, [this] {
        QTimer::singleShot(0, this, [this] {
            ensureAgents();
            m_model.backgroundSetUp();
        });
    });
}

void AppLaunch::launchFinished()
{
    if (BackgroundLaunch::startPipelineAtLaunch(m_background, Onboarding::storedComplete(m_onboarding.defaults())))
        startPipeline();
}

void AppLaunch::startPipeline()
{
    if (m_started)
        return;
    m_started = true;
    m_model.store()->startWatching();
    m_model.refresh();
    m_services.startTranscription();
    m_services.startDiscovery();
    m_services.startScheduler();
    m_services.startRenderQueue(m_model.chats());
}

void AppLaunch::rootShown()
{
    if (m_onboarding.onboardingComplete() || m_services.legacyRecorderSeen())
        ensureAgents();
    // Without set-up a sync takes the server's copy over the files here; a
    // record that didn't read says nothing about set-up, so the newer side
    // wins then, as on a set-up computer.
    m_services.startSettingsSync([onboarding = &m_onboarding] {
        return onboarding->onboardingComplete() || onboarding->recordUnreadable();
    });
    m_services.startUpdates([this] { return jobsRunning(); });
    if (m_onboarding.onboardingComplete())
        m_model.backgroundSetUp();
}

bool AppLaunch::jobsRunning() const
{
    return !m_model.runs().isEmpty() || m_model.busy() || m_transcription.hasActiveJobs();
}

void AppLaunch::ensureAgents()
{
    m_services.ensureRecorderAgent();
    m_services.ensureSchedulerAgent();
}
