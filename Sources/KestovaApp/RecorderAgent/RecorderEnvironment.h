#pragma once

#include "RecorderAgent/DesktopTray.h"
#include "RecorderAgent/RunningApplications.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcRecorderControl)

// Everything the recorder control and the rename migration work against:
// the folders, the tools, the clock, the process lookup and the lengths of
// their waits. `standard` gives the application's own; tests build theirs.
struct RecorderEnvironment
{
    inline static const QString recorderId = QStringLiteral("com.veltrano.kestovarecorder");
    inline static const QString legacyRecorderId = QStringLiteral("com.veltrano.tarvelrecorder");
    inline static const QString contentId = QStringLiteral("com.veltrano.kestovacontent");

    struct Timings
    {
        std::chrono::milliseconds bootstrapRetryPause{500};
        std::chrono::milliseconds stopPollPause{100};
        std::chrono::milliseconds quitWait{3000};
        std::chrono::milliseconds kickstartSettle{1500};
        std::chrono::milliseconds monitorInterval{2000};
        std::chrono::seconds migrationRetry{60};
    };

    QString embeddedExecutable; // the recorder shipped with this application; empty when there is none
    QString version;            // the version of that recorder (this application's)
    QString systemctl = QStringLiteral("/usr/bin/systemctl");
    QString dataBase;            // AppSupport::base()
    QString configHome;          // XDG_CONFIG_HOME
    QString recordingsDir;       // Workspace::recordingsDir()
    QString legacyRecordingsDir; // the videos folder + "TarvelRecorder"
    QString workspaceRoot;       // Workspace::root()
    QString stateRoot;           // AppState::shared().root
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    std::shared_ptr<const RunningApplications> apps;
    // None: taken to show one (the recorder's own answer decides).
    std::shared_ptr<const DesktopTray> tray;
    Timings timings;

    // The recorder at `embeddedExecutable` (in the build tree beside the
    // recorder's sources, installed beside `kestova`), the folders of the
    // current environment, the session bus when there is one.
    static RecorderEnvironment standard(const QString &embeddedExecutable, const QString &version);
    // The recorder shipped with the application whose executable is in
    // `applicationDir`: beside it when installed, else in the build tree;
    // empty when neither is there.
    static QString shippedRecorder(const QString &applicationDir);

    // The stable copy: "Kestova Content System/Recorder/Kestova Recorder" in
    // the data folder, the recorder's executable and version file inside it.
    QString recorderFolder() const;
    QString stableCopy() const;
    QString stableExecutable() const;

    QString userUnitFolder() const; // configHome + "/systemd/user"
    QString autostartFolder() const;

    UserDefaults contentDefaults() const;
    UserDefaults recorderDefaults() const;
    UserDefaults legacyRecorderDefaults() const;
};
