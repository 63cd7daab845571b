#pragma once

#include "UserDefaults.h"

#include <QObject>
#include <QString>

#include <memory>

class AppCommands;
class AppLaunch;
class AutoSchedulerRunner;
class Model;
class Onboarding;
class Recorder;
class RecordingStore;
class SettingsSyncManager;
class SystemCheck;
class TranscriptionQueue;
class UpdateCenter;
class WorkspaceSetupRunner;

// The windowed program's composition root: it builds the stores, runners,
// the Model and the start-up order once and wires them together. Everything
// else reaches these objects through it. Main thread.
class AppContext : public QObject
{
    Q_OBJECT

public:
    // `version` is the running program's; `applicationDir` the executable's
    // folder (where the shipped recorder is looked for).
    AppContext(bool background, const QString &version, const QString &applicationDir, QObject *parent = nullptr);
    ~AppContext() override;

    Model &model() const { return *m_model; }
    RecordingStore &store() const { return *m_store; }
    Onboarding &onboarding() const { return *m_onboarding; }
    AppLaunch &launch() const { return *m_launch; }
    AppCommands &commands() const { return *m_commands; }
    UpdateCenter &updates() const { return *m_updates; }
    Recorder &recorder() const { return *m_recorder; }
    UserDefaults &defaults() { return m_defaults; }

    // A system check of its own for one view (the wizard's step, the
    // settings page), owned by `parent`; every check shares the one set-up
    // runner.
    SystemCheck *newSystemCheck(QObject *parent) const;

private:
    const QString m_version;
    UserDefaults m_defaults;
    WorkspaceSetupRunner &m_setup;
    std::unique_ptr<TranscriptionQueue> m_transcription;
    std::unique_ptr<RecordingStore> m_store;
    std::unique_ptr<Model> m_model;
    std::unique_ptr<Onboarding> m_onboarding;
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<AutoSchedulerRunner> m_scheduler;
    std::unique_ptr<UpdateCenter> m_updates;
    std::unique_ptr<SettingsSyncManager> m_settingsSync;
    std::unique_ptr<AppCommands> m_commands;
    std::unique_ptr<AppLaunch> m_launch;
};
