#pragma once

#include "Account/ReferralCenter.h"
#include "App/AppCommands.h"
#include "App/AppLaunch.h"
#include "App/Model.h"
#include "Brand/BrandInterview.h"
#include "Library/Offload.h"
#include "Updates/UpdateCenter.h"
#include "UserDefaults.h"
#include "Views/Banners/DamagedFilesBannerModel.h"
#include "Views/Banners/FullDiskBannerModel.h"
#include "Views/Banners/UnwritablePreferencesBannerModel.h"
#include "Views/Banners/UpdateBannerModel.h"
#include "Views/Setup/BufferStepModel.h"
#include "Views/Setup/ConsentStepModel.h"
#include "Views/Setup/Onboarding.h"
#include "Views/Setup/RecorderStepModel.h"
#include "Views/Setup/SettingsSections.h"
#include "Views/Setup/SystemCheck.h"
#include "Views/Setup/UpdatesStepModel.h"
#include "Views/Window/MainWindowModel.h"
#include "Views/Window/RecordingDetailModel.h"
#include "Views/Window/SidebarModel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AIHealth;
class LiveModelWork;
class AutoFindManager;
class AutoPostImages;
class PostActions;
class AutoSchedulerRunner;
class FastFindStatus;
class FileManager;
class ImagePostPreviews;
class LookPreviews;
class QJSEngine;
class QQmlEngine;
class Recorder;
class RecordingListModel;
class RecordingStore;
class ReviewStore;
class SettingsSyncManager;
class TranscriptionQueue;
class UpdateEngine;
class WorkspaceSetupRunner;

// The windowed program's composition root: it builds the stores, runners,
// the Model and the start-up order once and wires them together. Everything
// else reaches these objects through it; the views as the singleton `App`.
// Main thread.
class AppContext : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(AppLaunch *launch READ launchObject CONSTANT)
    Q_PROPERTY(Model *model READ modelObject CONSTANT)
    Q_PROPERTY(Onboarding *onboarding READ onboardingObject CONSTANT)
    Q_PROPERTY(AppCommands *commands READ commandsObject CONSTANT)
    Q_PROPERTY(SettingsSections *settings READ settingsObject CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(MainWindowModel *mainWindow READ mainWindowObject CONSTANT)
    Q_PROPERTY(SidebarModel *sidebar READ sidebarObject CONSTANT)
    Q_PROPERTY(ReferralCenter *referrals READ referralsObject CONSTANT)
    Q_PROPERTY(UpdateBannerModel *updateBanner READ updateBannerObject CONSTANT)
    Q_PROPERTY(BrandInterview *brandInterview READ brandInterviewObject CONSTANT)
    Q_PROPERTY(DamagedFilesBannerModel *damagedFiles READ damagedFilesObject CONSTANT)
    Q_PROPERTY(FullDiskBannerModel *fullDisk READ fullDiskObject CONSTANT)
    Q_PROPERTY(UnwritablePreferencesBannerModel *unwritablePreferences READ unwritablePreferencesObject CONSTANT)

public:
    // `version` is the running program's; `applicationDir` the executable's
    // folder (where the shipped recorder and the update helper are looked
    // for); `setup` the program's one workspace set-up runner; `updateEngine`
    // what the update centre works with (this machine's when none).
    AppContext(bool background, const QString &version, const QString &applicationDir, WorkspaceSetupRunner &setup,
               std::shared_ptr<UpdateEngine> updateEngine = {}, QObject *parent = nullptr);
    ~AppContext() override;

    // The views' `App`: the context of the running program (one at a time).
    static AppContext *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Model &model() const { return *m_model; }
    RecordingStore &store() const { return *m_store; }
    Onboarding &onboarding() const { return *m_onboarding; }
    AppLaunch &launch() const { return *m_launch; }
    AppCommands &commands() const { return *m_commands; }
    SettingsSections &settings() const { return *m_settings; }
    Recorder &recorder() const { return *m_recorder; }
    ReviewStore &review() const { return *m_review; }
    PostActions &postActions() const { return *m_postActions; }
    AutoPostImages &autoPostImages() const { return *m_autoPostImages; }
    QString version() const { return m_version; }

    MainWindowModel &mainWindow() const { return *m_mainWindow; }
    SidebarModel &sidebar() const { return *m_sidebar; }
    ReferralCenter &referrals() const { return *m_referrals; }
    UpdateCenter &updates() const { return *m_updates; }
    // The one brand interview: every view of it shows this conversation.
    BrandInterview &brandInterview() const { return *m_brandInterview; }

    // A set-up page's own state, made afresh for every page (in the wizard
    // and in the settings window) and owned by `owner`, the page. Every
    // system check shares the one set-up runner.
    Q_INVOKABLE SystemCheck *newSystemCheck(QObject *owner);
    Q_INVOKABLE UpdatesStepModel *newUpdatesStep(QObject *owner);
    Q_INVOKABLE RecorderStepModel *newRecorderStep(QObject *owner);
    Q_INVOKABLE BufferStepModel *newBufferStep(QObject *owner, bool inSettings);
    Q_INVOKABLE ConsentStepModel *newConsentStep(QObject *owner);

    // What a recording's detail pane is made with; the last tab of every
    // stem is kept here, in memory, for the life of the process.
    RecordingDetailModel::Services detailServices();

Q_SIGNALS:
    // The consent step was answered in one of its hosts.
    void consentAnswered();

private:
    AppLaunch *launchObject() const { return m_launch.get(); }
    Model *modelObject() const { return m_model.get(); }
    Onboarding *onboardingObject() const { return m_onboarding.get(); }
    AppCommands *commandsObject() const { return m_commands.get(); }
    SettingsSections *settingsObject() const { return m_settings.get(); }
    MainWindowModel *mainWindowObject() const { return m_mainWindow.get(); }
    SidebarModel *sidebarObject() const { return m_sidebar.get(); }
    ReferralCenter *referralsObject() const { return m_referrals.get(); }
    UpdateBannerModel *updateBannerObject() const { return m_updateBanner.get(); }
    BrandInterview *brandInterviewObject() const { return m_brandInterview.get(); }
    DamagedFilesBannerModel *damagedFilesObject() const { return m_damagedFiles.get(); }
    FullDiskBannerModel *fullDiskObject() const { return m_fullDisk.get(); }
    UnwritablePreferencesBannerModel *unwritablePreferencesObject() const { return m_unwritablePreferences.get(); }
    ModelAccess modelAccess();
    // What offloading works with: the store, the state folder, the
    // transcriber's and the Model's runs, the searched clips.
    Offload::Services offloadServices();

    const QString m_version;
    UserDefaults m_defaults;
    WorkspaceSetupRunner &m_setup;
    std::unique_ptr<TranscriptionQueue> m_transcription;
    std::unique_ptr<RecordingStore> m_store;
    std::unique_ptr<Model> m_model;
    std::unique_ptr<Onboarding> m_onboarding;
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<FastFindStatus> m_findStatus;
    std::unique_ptr<AIHealth> m_health;
    std::unique_ptr<AutoPostImages> m_autoPostImages;
    std::unique_ptr<AutoFindManager> m_autoFind;
    std::unique_ptr<ReferralCenter> m_referrals;
    std::unique_ptr<LiveModelWork> m_work; // the Model's requests hand their work to it
    std::unique_ptr<AutoSchedulerRunner> m_scheduler;
    // The views' opener of files and folders (FileManager::shared()), made
    // before every view that opens things.
    std::unique_ptr<FileManager> m_fileManager;
    std::unique_ptr<ReviewStore> m_review;
    std::unique_ptr<DamagedFilesBannerModel> m_damagedFiles;
    std::unique_ptr<FullDiskBannerModel> m_fullDisk; // the disk of the graphics driver's cache
    std::unique_ptr<UnwritablePreferencesBannerModel> m_unwritablePreferences;
    std::unique_ptr<PostActions> m_postActions;
    std::unique_ptr<UpdateCenter> m_updates;
    std::unique_ptr<UpdateBannerModel> m_updateBanner;
    std::unique_ptr<SettingsSyncManager> m_settingsSync;
    std::unique_ptr<SettingsSections> m_settings;
    std::unique_ptr<AppCommands> m_commands;
    // The video style screen's caches of look stills and image-post samples.
    std::unique_ptr<LookPreviews> m_lookPreviews;
    std::unique_ptr<ImagePostPreviews> m_imagePreviews;
    std::unique_ptr<AppLaunch> m_launch;
    QHash<QString, DetailRules::Tab> m_lastTabs; // before the panes that write it
    std::unique_ptr<RecordingListModel> m_recordingList;
    std::unique_ptr<SidebarModel> m_sidebar;
    std::unique_ptr<MainWindowModel> m_mainWindow;
    std::unique_ptr<BrandInterview> m_brandInterview;
};
