#pragma once

#include "RecorderAgent/OlderRegistration.h"
#include "RecorderAgent/RecorderEnvironment.h"
#include "RecorderAgent/RunningApplications.h"

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

// The switch from the earlier recorder to the current one: the earlier
// recorder is switched off (its unit removed, its running copies asked to
// quit), its preferences copied once, then its recordings moved into the
// current recordings folder and the job folders' links repointed. Every
// step goes to migration.log in the state folder.
//
// `run` blocks its thread (up to the quit wait and the tools it calls); the
// recorder control calls it from its worker thread. `pending` and
// `lastAttempt` may be read from any thread.
class RenameMigrationRunner
{
public:
    // `migrateLegacyLoginItem` removes the earlier recorder's autostart entry
    // once (the recorder control's operation).
    RenameMigrationRunner(RecorderEnvironment environment, std::function<void()> migrateLegacyLoginItem);

    // One attempt: true when the earlier recorder is switched off (the move
    // itself may have been deferred: see `pending`), false when the switch
    // had to stop.
    bool run();

    bool pending() const;
    std::optional<QDateTime> lastAttempt() const;

    // Appends "<UTC time> <message>" to migration.log (created 0600) and
    // writes the message to the log.
    void log(const QString &message) const;

    // The earlier recorder's unit, "com.veltrano.tarvelrecorder.agent.service".
    OlderRegistration legacyAgent() const;

private:
    bool switchRecorder();
    void copyRecorderDefaultsOnce();
    QList<RunningApplication> legacyRecorderApps() const;
    bool recordingInOldFolder() const;

    RecorderEnvironment m_environment;
    std::function<void()> m_migrateLegacyLoginItem;

    mutable QMutex m_mutex; // guards the two below
    bool m_pending = false;
    std::optional<QDateTime> m_lastAttempt;
};
