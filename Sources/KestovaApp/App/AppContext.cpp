#include "App/AppContext.h"

#include "Account/ReferralCenter.h"
#include "Account/SettingsSyncManager.h"
#include "App/AppCommands.h"
#include "App/AppLaunch.h"
#include "App/GraphicsDiskCache.h"
#include "App/LiveModelWork.h"
#include "App/Model.h"
#include "App/TranscriberQueue.h"
#include "Brand/BrandInterview.h"
#include "Clips/AIHealth.h"
#include "Clips/AutoFindManager.h"
#include "Clips/FastFind.h"
#include "Ledger/AutoPostImages.h"
#include "Ledger/ImagePostPreviews.h"
#include "Ledger/ReviewStore.h"
#include "Library/RecordingStore.h"
#include "Net/HttpClient.h"
#include "Net/Keychain.h"
#include "RecorderAgent/Recorder.h"
#include "RecorderAgent/RecorderEnvironment.h"
#include "RecorderAgent/RunningApplications.h"
#include "Rendering/LookPreviews.h"
#include "Rendering/RenderQueueRunner.h"
#include "Rendering/TemplateLibrary.h"
#include "Scheduler/AutoSchedulerRunner.h"
#include "Scheduler/SchedulerAgent.h"
#include "State/AppConfig.h"
#include "State/AppState.h"
#include "State/ChatStore.h"
#include "State/Workspace.h"
#include "State/WorkspaceSetupRunner.h"
#include "Transcription/AutoTranscribeManager.h"
#include "Transcription/Transcriber.h"
#include "Updates/LiveUpdateEngine.h"
#include "Updates/UpdateCenter.h"
#include "Views/Recording/FileManager.h"
#include "Views/Review/PostActions.h"
#include "Views/Setup/Onboarding.h"
#include "Views/Setup/SystemCheck.h"
#include "Views/Sheets/ImportSheetModel.h"
#include "Views/Sheets/OffloadSheetModel.h"
#include "Views/Window/RecordingListModel.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJSEngine>
#include <QPointer>

#include <algorithm>

namespace {

QPointer<AppContext> current;

// What the render queue's one-time catch-up reads of the chats.
RenderQueueRunner::Chats renderChats(const QHash<QString, ChatRecord> &chats)
{
    RenderQueueRunner::Chats messages;
    for (auto it = chats.cbegin(); it != chats.cend(); ++it) {
        QList<RenderCatchUp::Message> &list = messages[it.key()];
        for (const ChatRecord::Message &message : it.value().messages)
            list.append({.role = message.role, .text = message.text, .date = message.date});
    }
    return messages;
}

} // namespace

AppContext::AppContext(bool background, const QString &version, const QString &applicationDir,
                       WorkspaceSetupRunner &setup, std::shared_ptr<UpdateEngine> updateEngine, QObject *parent)
    : QObject(parent), m_version(version), m_defaults(UserDefaults::standard(RecorderEnvironment::contentId)),
      m_setup(setup)
{
    const QString stateRoot = AppState::shared().root;
    m_transcription = std::make_unique<TranscriberQueue>(Transcriber::shared());
    m_store = std::make_unique<RecordingStore>(Workspace::recordingsDir(), Workspace::root(),
                                               stateRoot + QStringLiteral("/thumbs"), stateRoot);
    m_model = std::make_unique<Model>(*m_store, ChatStore::shared(), *m_transcription, m_setup,
                                      [] { return QDateTime::currentDateTimeUtc(); });
    m_onboarding = std::make_unique<Onboarding>(m_defaults);
    m_fileManager = std::make_unique<FileManager>(QDBusConnection::sessionBus());

    const RecorderEnvironment recorderEnvironment =
        RecorderEnvironment::standard(RecorderEnvironment::shippedRecorder(applicationDir), version);
    m_recorder = std::make_unique<Recorder>(recorderEnvironment);
    // Which recording is being written is the recorder's word: looked at
    // every 2 seconds from the start, window or not, as the automatic work
    // keeps off a call that is under way.
    connect(m_recorder.get(), &Recorder::stateChanged, m_store.get(),
            [this] { m_store->setRecorderActivity(m_recorder->activity()); });
    m_recorder->startMonitoring();
    m_findStatus = std::make_unique<FastFindStatus>();
    m_health = std::make_unique<AIHealth>();
    m_autoPostImages = std::make_unique<AutoPostImages>(Workspace::root());
    m_autoFind = std::make_unique<AutoFindManager>(AutoFindManager::Options{
        .status = m_findStatus.get(),
        .health = m_health.get(),
        .transcriber = &Transcriber::shared(),
        .defaults = {},
        .now = {},
        .recordingInProgress = {},
        .enqueuePostImages = [this](const QString &stem,
                                    bool audioOnly) { m_autoPostImages->enqueue(stem, audioOnly); },
        .interval = AutoFindManager::defaultInterval,
    });
    m_referrals = std::make_unique<ReferralCenter>(AccountService::standard());
    m_work = std::make_unique<LiveModelWork>(
        *m_store, m_defaults, LiveModelWork::Options{.autoFind = m_autoFind.get(), .successMoment = [this] {
                                                         m_referrals->successMoment();
                                                     }});
    m_model->setWork(m_work.get(), m_findStatus.get(), m_health.get());
    m_scheduler = std::make_unique<AutoSchedulerRunner>(AutoSchedulerRunner::liveEnv(), AutoSchedulerRunner::Timing{});
    m_review = std::make_unique<ReviewStore>(stateRoot, Workspace::root(), ReviewStore::Clock{}, nullptr,
                                             &TemplateLibrary::unreadableLooks);
    m_review->setRunSoon([this](double delaySeconds) {
        m_scheduler->runSoon(std::chrono::milliseconds(qRound64(delaySeconds * 1000)));
    });
    m_review->setSuccessMoment([this] { m_referrals->successMoment(); });
    m_damagedFiles = std::make_unique<DamagedFilesBannerModel>(
        m_review.get(), Workspace::root(), m_onboarding->preferencesUnreadable() ? m_defaults.filePath() : QString());
    m_fullDisk = std::make_unique<FullDiskBannerModel>(GraphicsDiskCache::folder());
    m_unwritablePreferences = std::make_unique<UnwritablePreferencesBannerModel>(m_defaults);
    m_postActions = std::make_unique<PostActions>(PostActions::Options{
        .stateRoot = stateRoot,
        .workspace = Workspace::root(),
        .clock = {},
        .runSoon =
            [this](double delaySeconds) {
                m_scheduler->runSoon(std::chrono::milliseconds(qRound64(delaySeconds * 1000)));
            },
        .rewrite = {},
        .review = m_review.get(),
    });
    if (!updateEngine)
        updateEngine =
            std::make_shared<LiveUpdateEngine>(LiveUpdateEngine::standard(HttpClient::shared(), applicationDir));
    m_updates = std::make_unique<UpdateCenter>(UpdateCenter::Services{
        .engine = std::move(updateEngine),
        .quit = [this] { m_commands->quit(); },
    });
    m_updateBanner = std::make_unique<UpdateBannerModel>(m_updates.get());
    m_settingsSync = std::make_unique<SettingsSyncManager>(AccountService::standard());
    m_settings = std::make_unique<SettingsSections>(m_defaults);
    m_commands = std::make_unique<AppCommands>(*m_updates, *m_settings);
    m_lookPreviews = std::make_unique<LookPreviews>(LookPreviews::Options{
        .transcriptionRuns =
            [] {
                const auto &states = Transcriber::shared().states();
                return std::any_of(states.cbegin(), states.cend(), [](const Transcriber::State &state) {
                    return state.kind == Transcriber::State::Kind::Running;
                });
            },
    });
    m_imagePreviews = std::make_unique<ImagePostPreviews>();

    const QString legacyFolder = recorderEnvironment.legacyRecordingsDir;
    const std::shared_ptr<const RunningApplications> apps = recorderEnvironment.apps;
    AppLaunch::Services services{
        .startTranscription = [this] { AutoTranscribeManager::shared().start(m_store.get()); },
        .startDiscovery = [this] { m_autoFind->start(m_model.get()); },
        .startScheduler = [this] { m_scheduler->start(); },
        .startRenderQueue =
            [this](const QHash<QString, ChatRecord> &chats) {
                RenderQueueRunner::shared().start(renderChats(chats), m_model->allChatsRead()
                                                                          ? RenderQueueRunner::ChatsRead::All
                                                                          : RenderQueueRunner::ChatsRead::Some);
            },
        .legacyRecorderSeen =
            [legacyFolder, apps] {
                return QFileInfo(legacyFolder).isDir() ||
                       apps->firstLive(RecorderEnvironment::legacyRecorderId).has_value();
            },
        .recorderAgentWasRegistered = [this] { return m_recorder->agentWasRegistered(); },
        .ensureRecorderAgent = [this] { m_recorder->ensureAgent(); },
        .ensureSchedulerAgent = [] { SchedulerAgent::ensure(); },
        .startSettingsSync =
            [this](std::function<bool()> hasSetup) {
                m_settingsSync->setHasSetup(std::move(hasSetup));
                m_settingsSync->start();
            },
        .startUpdates =
            [this](std::function<bool()> jobsRunning) {
                m_updates->setJobsRunning(std::move(jobsRunning));
                m_updates->start();
            },
    };
    RenderQueueRunner::shared().setHooks({
        .finishRerenders = [this](const QString &stem) { m_review->finishRerenders(stem, Workspace::root()); },
        .applyReplacements = [this](const QString &stem) { m_review->applyReplacements(stem, Workspace::root()); },
        .runSoon = [this](int delaySeconds) { m_scheduler->runSoon(std::chrono::seconds(delaySeconds)); },
        .recordingsChanged = [this] { m_store->refresh(); },
    });
    m_launch = std::make_unique<AppLaunch>(*m_model, *m_onboarding, *m_transcription, background, std::move(services));

    m_recordingList = std::make_unique<RecordingListModel>(RecordingListModel::Sources{
        .store = m_store.get(),
        .transcriber = &Transcriber::shared(),
        .autoFind = m_autoFind.get(),
        .model = modelAccess(),
        .now = {},
    });
    m_sidebar = std::make_unique<SidebarModel>(SidebarModel::Sources{
        .recordings = m_recordingList.get(),
        .onboarding = m_onboarding.get(),
        .model = modelAccess(),
        .defaults = m_defaults,
        .fullyHandled =
            [this] {
                QStringList urls;
                for (const Recording &recording :
                     OffloadSheetModel::handledCalls(offloadServices(), AppState::shared().root, Workspace::root()))
                    urls.append(recording.url);
                return urls;
            },
        .makeImportSheet =
            [this](const QStringList &files) {
                Model *model = m_model.get();
                return new ImportSheetModel(
                    {
                        .recordingsDir = m_store->recordingsDir(),
                        .now = {},
                        .refresh = [model](std::function<void()> done) { model->refresh(std::move(done)); },
                        .select = [model](const QString &url) { model->setSelected(url); },
                        .hooks = {},
                    },
                    files);
            },
        .makeOffloadSheet =
            [this](const QStringList &urls, bool bulk) {
                QList<Recording> recordings;
                for (const QString &url : urls) {
                    const auto listed = std::find_if(m_store->recordings().cbegin(), m_store->recordings().cend(),
                                                     [&](const Recording &recording) { return recording.url == url; });
                    if (listed != m_store->recordings().cend())
                        recordings.append(*listed);
                }
                return new OffloadSheetModel(recordings, bulk, offloadServices());
            },
    });
    m_mainWindow = std::make_unique<MainWindowModel>(MainWindowModel::Sources{
        .store = m_store.get(),
        .onboarding = m_onboarding.get(),
        .referrals = m_referrals.get(),
        .model = modelAccess(),
        .defaults = m_defaults,
        .now = {},
        .makeDetail = [this](const QString &stem) { return new RecordingDetailModel(detailServices(), stem); },
    });
    connect(m_model.get(), &Model::selectedChanged, this, [this] {
        m_recordingList->selectionChanged();
        m_mainWindow->selectionChanged();
    });
    connect(m_model.get(), &Model::runChanged, m_recordingList.get(), &RecordingListModel::runsChanged);
    m_brandInterview = std::make_unique<BrandInterview>(BrandInterview::Options{
        .ai = {},
        .bundle = Workspace::resourceBundle(),
        .reportSuccess = [this] { m_health->reportSuccess(); },
        .openFile =
            [](const QString &path) {
                if (FileManager *files = FileManager::shared())
                    files->open(path);
            },
    });
    current = this;
}

AppContext::~AppContext() = default;

ModelAccess AppContext::modelAccess()
{
    Model *model = m_model.get();
    return ModelAccess{
        .selected = [model] { return model->selected(); },
        .select = [model](const std::optional<QString> &url) { model->setSelected(url); },
        .reconcileSelection = [model] { model->reconcileSelection(); },
        .refresh = [model](std::function<void()> done) { model->refresh(std::move(done)); },
        .isRunning = [model](const QString &url) { return model->isRunning(url); },
        .blockReason = [model](const QString &url) { return model->blockReason(url); },
        .startPipeline = [this] { m_launch->startPipeline(); },
    };
}

RecordingDetailModel::Services AppContext::detailServices()
{
    Model *model = m_model.get();
    return {
        .model = model,
        .store = m_store.get(),
        .transcriber = &Transcriber::shared(),
        .findStatus = m_findStatus.get(),
        .health = m_health.get(),
        .review = m_review.get(),
        .renderQueue = &RenderQueueRunner::shared(),
        .lastTab = &m_lastTabs,
        .clock = [] { return QDateTime::currentDateTimeUtc(); },
        .reveal = {},
        .open = {},
        .offloadBlock =
            [this](const Recording &recording) { return Offload::blockReason(recording, offloadServices().busy); },
        .makeOffloadSheet =
            [this](const Recording &recording) { return new OffloadSheetModel({recording}, false, offloadServices()); },
        .applyReplacements = [this](const QString &stem,
                                    const QString &workspace) { m_review->applyReplacements(stem, workspace); },
        .postActions = m_postActions.get(),
        .autoPostImages = m_autoPostImages.get(),
        .defaults = m_defaults,
    };
}

Offload::Services AppContext::offloadServices()
{
    Model *model = m_model.get();
    const Transcriber *transcriber = &Transcriber::shared();
    return {
        .store = m_store.get(),
        .stateDir = AppState::shared().root,
        .busy = {.transcribing = [transcriber](const QString &stem) { return transcriber->isActive(stem); },
                 .rendering =
                     [](const QString &stem) {
                         const QList<RenderQueueState::Job> &jobs = RenderQueueRunner::shared().state().jobs;
                         return std::any_of(jobs.cbegin(), jobs.cend(), [&](const RenderQueueState::Job &job) {
                             return job.stem == stem && job.status != RenderQueueState::Status::Failed;
                         });
                     },
                 .blockReason = [model](const QString &url) { return model->blockReason(url); }},
        .clips = [](const QString &stem) { return OffloadSheetModel::searchedClips(stem, Workspace::root()); },
        .now = {},
        .moveToTrash = {},
        .saveRecords = {},
    };
}

AppContext *AppContext::create(QQmlEngine *, QJSEngine *)
{
    Q_ASSERT(current); // the program builds its context before any view
    QJSEngine::setObjectOwnership(current, QJSEngine::CppOwnership);
    return current;
}

SystemCheck *AppContext::newSystemCheck(QObject *owner)
{
    return new SystemCheck(m_setup, m_defaults, m_version, owner);
}

UpdatesStepModel *AppContext::newUpdatesStep(QObject *owner)
{
    return new UpdatesStepModel(m_updates.get(), m_version, owner);
}

RecorderStepModel *AppContext::newRecorderStep(QObject *owner)
{
    return new RecorderStepModel(m_recorder.get(), m_defaults, owner);
}

BufferStepModel *AppContext::newBufferStep(QObject *owner, bool inSettings)
{
    return new BufferStepModel(
        BufferStepModel::Services{
            .keychain = &Keychain::shared(),
            .client = &HttpClient::shared(),
            .endpoints = {},
            .state = AppState::shared(),
            .workspaceRoot = Workspace::root(),
            .temporaryHosting = AppConfig::shared().usesTemporaryHosting(),
            .onboarding = m_onboarding.get(),
        },
        inSettings, owner);
}

ConsentStepModel *AppContext::newConsentStep(QObject *owner)
{
    auto *made = new ConsentStepModel(m_defaults, owner);
    // Every open host of the step shows an answer given in any of them.
    connect(made, &ConsentStepModel::answered, this, &AppContext::consentAnswered);
    connect(this, &AppContext::consentAnswered, made, &ConsentStepModel::changed);
    return made;
}
