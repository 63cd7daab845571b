#pragma once

#include "CallDetector.h"
#include "CallSource.h"
#include "Capture/DeviceCatalog.h"
#include "CaptureDeviceInfo.h"
#include "CaptureRecoveryPolicy.h"
#include "DateProvider.h"
#include "FileSystemAccess.h"
#include "InterruptedScan.h"
#include "Platform/PermissionProbes.h"
#include "RecorderError.h"
#include "RecordingsFolder.h"
#include "SessionController.h"
#include "Sidecar.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class CaptureEngine;
class LaunchAtLogin;
class MicrophoneUsers;
class PermissionsModel;
class Settings;
class UserNotifications;

// The recorder's one model object. It owns the recorder's services, runs the
// detection loop (a poll every 2 s, a tick every second, and every change
// the microphone monitor reports), turns the session controller's start and
// stop requests into recording jobs that run strictly one after another,
// handles capture failures (a broken part is finished on disk and the call
// may go on in a new file), repairs recordings an earlier run left
// unfinished, and publishes the texts the menu and the tray icon show.
//
// Main thread only. A job may wait for work off the main thread (a remux)
// or for the capture engine's stop; the main thread stays free meanwhile and
// the next job starts only after the previous one has finished.
class AppModel : public QObject, public SessionDelegate
{
    Q_OBJECT

public:
    // Blocks for the length of the copy; run off the main thread.
    using Remux = std::function<std::optional<RecorderError>(const QString &movPath, const QString &mp4Path)>;

    // The model's connections to the machine; tests hand in fakes.
    struct Services
    {
        std::unique_ptr<CaptureEngine> engine;              // null: the FFmpeg engine
        std::unique_ptr<MicrophoneUsers> microphoneUsers;   // null: the sound server's
        std::unique_ptr<UserNotifications> notifications;   // null: the desktop's
        std::optional<PermissionProbes> permissionProbes;   // none: the catalogue's devices
        DeviceCatalog::Discover discoverDevices;            // null: this machine's devices
        Remux remux;                                        // null: Remuxer::remuxToMP4
        std::shared_ptr<const FileSystemAccess> fileSystem; // null: the local disk
        QString launchAtLoginExecutable;                    // empty: this program
    };

    static constexpr int pollIntervalMs = 2000;
    static constexpr int tickIntervalMs = 1000;
    // What waits for room and failed for it although the disk said it had
    // room is tried again after this long, twice as long after each such
    // failure, up to the most.
    static constexpr qint64 roomRetryFirstSeconds = 4;
    static constexpr qint64 roomRetryMaxSeconds = 600;

    // `settings` null: the model makes its own over the recorder's user
    // defaults. Creates the recordings folder when it is missing.
    AppModel(RecordingsFolder folder, Settings *settings, std::shared_ptr<const DateProvider> dateProvider,
             Services services, QObject *parent = nullptr);
    ~AppModel() override;

    // Published values.
    const SessionState &sessionState() const { return m_sessionState; }
    const QString &statusLine() const { return m_statusLine; }
    const QString &folderSizeText() const { return m_folderSizeText; }
    const std::optional<QString> &captureWarning() const { return m_captureWarning; }
    const std::optional<QString> &lastRecordingError() const { return m_lastRecordingError; }

    Settings &settings() const { return *m_settings; }
    DeviceCatalog &devices() const { return *m_devices; }
    PermissionsModel &permissions() const { return *m_permissions; }
    LaunchAtLogin &launchAtLogin() const { return *m_launchAtLogin; }
    UserNotifications &notifier() const { return *m_notifier; }
    SessionController &session() { return m_session; }
    CallDetector &callDetector() { return m_callDetector; }
    const RecordingsFolder &folder() const { return m_folder; }
    const std::optional<QString> &pendingAskLabel() const { return m_pendingAskLabel; }
    // The base name of the recording in progress.
    const std::optional<QString> &currentBaseName() const { return m_currentBaseName; }
    // What the recorder is writing now, as the content program is told.
    struct Writing
    {
        // The call's capture and the parts being converted to .mp4 (an
        // interrupted recording the repair converts among them), by base
        // name; a part that waits for room is not written meanwhile.
        QStringList baseNames{};
        // While a call waits for room on the disk for its next part: its last part.
        std::optional<QString> pausedAfter{};
    };
    Writing writing() const;
    // No job runs or waits.
    bool jobsIdle() const { return !m_jobRunning && m_jobs.empty(); }

    // The detection loop; a second start changes nothing.
    void startPolling();
    void stopPolling();
    bool isPolling() const { return m_pollTimer.isActive(); }

    // One detection pass; `readMic` first takes a fresh list of microphone
    // users, otherwise the last one is used again.
    void evaluateCalls(bool readMic);

    void refreshStatusLine();
    // Measures the recordings folder; only recording work calls it.
    void refreshFolderSize();

    // Menu actions.
    void recordNowFromMenu();
    void setAutoRecord(const QString &familyID, bool enabled);
    void openRecordingsFolder();

    std::optional<QString> currentCallName() const;
    QString selectedCameraName() const;
    QString selectedMicrophoneName() const;
    // The devices a recording would use now (blocked cameras aside).
    std::optional<CaptureDeviceInfo> selectedCamera() const;
    std::optional<CaptureDeviceInfo> selectedMicrophone() const;

    // Once per launch: finishes every recording an earlier run left without
    // an end time (remuxing its .mov when there is one) and tells the user
    // how many were recovered. Runs beside the job chain and leaves alone
    // every recording the chain is working on. One whose .mp4 finds no room
    // on the disk stays as it is and is said to wait; the model runs the
    // repair again once there is room for it. Recordings an earlier run
    // ended with their .mov waiting for room are converted once there is
    // room. `done` is called on the main thread when the last one is
    // handled.
    void repairInterruptedRecordings(std::function<void()> done = {});

    // Before the program ends (Quit, a termination signal): stops polling
    // and queues a job that, after every job queued before it, stops the
    // recording in progress and keeps it like any other (its writer
    // finishes the file, the .mov is remuxed, the sidecar gets its end).
    // `done` comes on the main thread when that job has finished; `reason`
    // goes to the diagnostic log.
    void finishBeforeQuit(const QString &reason, std::function<void()> done);

    // SessionDelegate: each queues one job and returns at once.
    void startRecording(const QString &roomCode) override;
    void stopRecording(RecordingEnd end) override;

    // Pure texts.
    static QString callName(const CallSource &source);
    // "mm:ss", minutes not limited to two digits; negative and non-finite
    // values count as 0.
    static QString elapsedText(double seconds);
    static QString statusLine(const SessionState &state, std::optional<double> elapsedSeconds, const QString &camera,
                              const QString &microphone, const std::optional<QString> &callName, bool waitingForAnswer);
    // A file size as a file browser shows it, decimal units and a full
    // stop whatever the locale: "Zero KB", "512 bytes", "2 KB", "12.3 MB",
    // "1.23 GB".
    static QString byteCountText(qint64 bytes);
    static QString unavailableDeviceNote(const QString &kind, bool wasExplicit, const QString &used);
    // The asked-for device is there, but the recorder itself set it aside
    // for the rest of the call after `failure` (a stall, say).
    static QString setAsideDeviceNote(const QString &kind, bool wasExplicit, const QString &name,
                                      RecorderError::Kind failure, const QString &used);
    static QString cameraFallbackNote(const std::optional<QString> &resolved, const std::optional<QString> &used,
                                      bool accessDenied);
    static QString captureFailureNote(const QDateTime &at, const QString &message,
                                      const std::optional<QString> &continuedIn, const QTimeZone &timeZone);
    static CaptureFailureKind failureKind(const RecorderError &error);
    // A sidecar's device text as the user reads it: "none" becomes "No
    // camera" or "No microphone".
    static QString cameraText(const QString &videoDevice);
    static QString microphoneText(const QString &audioDevice);

Q_SIGNALS:
    void sessionStateChanged();
    void statusLineChanged();
    void folderSizeTextChanged();
    void captureWarningChanged();
    void lastRecordingErrorChanged();

private:
    // A job calls its argument once when it has finished completely.
    using JobDone = std::function<void()>;
    using Job = std::function<void(JobDone done)>;

    // A device the recorder stopped using for the rest of a call, and the
    // failure that made it do so.
    struct SetAsideDevice
    {
        QString name;
        RecorderError::Kind failure = RecorderError::Kind::stalled;
    };

    // A recording that goes on in a new file after a capture failure.
    struct RecordingContinuation
    {
        QString previousBaseName;
        QString baseName;
    };

    // A part broken off by a capture failure that is not yet finished on
    // disk for lack of room: its .mov still to convert, or its sidecar, with
    // its end, still to write.
    struct UnfinishedPart
    {
        QString baseName;
        Sidecar sidecar;
        bool converted = false; // the .mov is converted, gone or left for good
        bool sidecarWritten = false;
        // A recording that ended as asked, not a part a failure broke off.
        bool wholeRecording = false;
        // The call a broken part belongs to; none for a whole recording.
        std::optional<QString> roomCode = std::nullopt;
    };

    // A call whose next part could not begin for lack of room: it goes on
    // in a new part once the disk has room again.
    struct RoomWait
    {
        QString roomCode;
        QString previousBaseName;
        // The name the broken part's note already gives the next part.
        std::optional<QString> baseName;
        bool audioOnly = false;
        // When the call paused (a short time), and the error the user was
        // shown before: the pause is no error once the call goes on.
        QString pausedAt = {};
        std::optional<QString> warningBefore = std::nullopt;
        std::optional<QString> errorBefore = std::nullopt;
    };

    // Detection loop (AppModel.cpp).
    // Access to the devices a recording would use, from the catalogue.
    PermissionProbes catalogueProbes();
    void poll();
    void handleDetectorEvents(const QList<CallDetectorEvent> &events);
    void answerAsk(const QString &label, bool record);
    void tellSession();
    void sessionStateDidChange(const SessionState &state);
    void setCaptureWarning(const std::optional<QString> &warning);
    void setLastRecordingError(const std::optional<QString> &error);
    void post(const QString &body);
    QTimeZone timeZone() const;
    // Runs the remux off the main thread; `done` on the main thread.
    void remuxInBackground(const QString &movPath, const QString &mp4Path,
                           std::function<void(std::optional<RecorderError>)> done);
    // Whether the sidecar reached the disk.
    bool writeSidecar(const Sidecar &sidecar, const QString &baseName);

    // Job chain, begin and end (RecordingJobs.cpp).
    void enqueue(Job job);
    void runNextJob();
    void beginRecording(const QString &roomCode, const std::optional<RecordingContinuation> &continuation,
                        bool audioOnly);
    void endRecording(RecordingEnd end, JobDone done);
    // `endedAt`: when the capture was asked to stop, the end of its file.
    void finishKeep(const QString &baseName, const Sidecar &sidecar, const QDateTime &endedAt,
                    const std::optional<RecorderError> &error);
    void keepWhateverWasRecorded(const QString &baseName, const Sidecar &sidecar, const QDateTime &endedAt,
                                 const RecorderError &error);
    // The sidecar note and the user's sentence of a recording kept as .mov
    // for a conversion that failed with `reason`.
    static QString movKeptNote(const QString &baseName, const QString &reason);
    static QString movKeptMessage(const QString &baseName);
    void finishEnd(const QString &baseName);

    // Capture failures (CaptureFailureHandling.cpp).
    void handleCaptureFailure(const RecorderError &error);
    // Counts the failure and waits for the broken part's file to end.
    void processCaptureFailure(const RecorderError &error, JobDone done);
    // The rest, once the file has ended (`fileEnded` false: the engine
    // stopped waiting): how the call goes on, and the broken part finished.
    void decideAfterCaptureFailure(const RecorderError &error, qint64 count, bool fileEnded, JobDone done);
    // `roomCode`: the call the part belongs to.
    void finaliseAfterCaptureFailure(const QString &baseName, const Sidecar &sidecar, const RecorderError &error,
                                     const std::optional<QString> &continuedIn, const std::optional<QString> &roomCode,
                                     bool fileEnded, std::function<void()> done);
    // Converts a broken part's .mov if its file has ended and finishes its
    // sidecar.
    void convertPartialRecording(const QString &baseName, const Sidecar &finished,
                                 const std::optional<QString> &roomCode, bool fileEnded, std::function<void()> done);

    // A full disk (FullDiskRecovery.cpp).
    // Converts the part's .mov when the disk has room for it and writes its
    // sidecar; what can't be done yet stays in m_unfinishedParts.
    void finishPart(UnfinishedPart part, std::function<void()> done);
    // The part's .mov waits for room for its .mp4; its sidecar says so.
    void postponeConversion(UnfinishedPart part);
    // At start: the recordings an earlier run left waiting for room.
    void takeUpWaitingConversions();
    void settlePart(UnfinishedPart part);
    void finishUnfinishedParts(std::shared_ptr<QList<UnfinishedPart>> parts, std::function<void()> done);
    // On every poll: queues the work that the room the disk has now allows,
    // the call waiting for room first.
    void lookForRoom();
    // The free space older work must leave beside a call under way (one
    // recording or waiting for room): what the call needs; none without one.
    qint64 roomToKeepForTheCall() const;
    // The same for a part's conversion; none for the call's own parts.
    qint64 roomToKeepFor(const UnfinishedPart &part) const;
    // Whether the copy of the base name's .mov fits in `room` and leaves
    // `keepBytes` free.
    bool copyFits(const QString &baseName, qint64 room, qint64 keepBytes) const;
    bool roomForWaitingParts() const;
    bool roomForWaitingRepairs() const;
    // After a try at what waits for room: one that failed for room although
    // the disk said it had some waits longer each time, and is said once.
    void noteRoomTry(bool failedForRoom);
    void waitForRoom(const RoomWait &wait, const QString &notice);
    void resumeCallWithRoom();
    // The call is no longer recorded while it waits for room.
    void endRoomWait();
    static QString roomWaitText(qint64 freeBytes);
    // The notice of a recording whose .mov waits for room for its .mp4:
    // "<what> <base name> was kept as <base name>.mov until there is room
    // for its .mp4."
    static QString keptUntilRoomText(const QString &what, const QString &baseName);

    // Repair at launch (InterruptedRepair.cpp).
    struct RepairRun;
    void repairNext(std::shared_ptr<RepairRun> run);
    void repairWithoutSidecar(std::shared_ptr<RepairRun> run, const InterruptedRecording &recording);

    // Published values.
    SessionState m_sessionState = SessionState::idle();
    QString m_statusLine = QStringLiteral("Idle");
    QString m_folderSizeText = QStringLiteral("0 bytes");
    std::optional<QString> m_captureWarning;
    std::optional<QString> m_lastRecordingError;

    RecordingsFolder m_folder;
    std::shared_ptr<const DateProvider> m_dateProvider;
    std::shared_ptr<const FileSystemAccess> m_fileSystem;
    Remux m_remux;
    Settings *m_settings;
    DeviceCatalog *m_devices;
    PermissionsModel *m_permissions;
    LaunchAtLogin *m_launchAtLogin;
    std::unique_ptr<CaptureEngine> m_engine;
    std::unique_ptr<UserNotifications> m_notifier;
    std::unique_ptr<MicrophoneUsers> m_mic;
    SessionController m_session;
    CallDetector m_callDetector;

    QHash<QString, CallSource> m_labelSources;
    QList<MicUser> m_lastMicSnapshot;
    std::optional<QString> m_pendingAskLabel;
    QTimer m_pollTimer;
    QTimer m_tickTimer;

    // The job chain: the jobs waiting, and whether one runs.
    std::deque<Job> m_jobs;
    bool m_jobRunning = false;

    std::optional<QString> m_currentBaseName;
    std::optional<Sidecar> m_currentSidecar;
    // Recordings the chain is still finishing on disk (a stop or a broken
    // part being remuxed); the repair at launch leaves them alone.
    QSet<QString> m_finishingBaseNames;
    QList<UnfinishedPart> m_unfinishedParts;
    std::optional<RoomWait> m_roomWait;
    // The part that began when the disk had room again, while it records.
    std::optional<QString> m_resumedWithRoom;
    bool m_roomLookQueued = false;
    // A try at the work waiting for room found no room after all.
    bool m_roomTryFailed = false;
    // Such tries in a row, and when the next may come.
    qint64 m_roomTryFailures = 0;
    std::optional<QDateTime> m_roomRetryAt;
    // Interrupted recordings whose repair waits for room for the .mp4.
    QStringList m_repairsWaitingForRoom;
    bool m_repairRunning = false;
    // The interrupted recording the repair is converting now.
    std::optional<QString> m_repairingBaseName;
    QHash<QString, qint64> m_failureCountByRoom;
    // Of those, the failures for want of room, and those the call waited
    // for room after.
    QHash<QString, qint64> m_roomFailureCountByRoom;
    QHash<QString, qint64> m_waitedFailureCountByRoom;
    // By unique id: cameras set aside during this call, and microphones that
    // delivered nothing during it.
    QHash<QString, SetAsideDevice> m_blockedCameras;
    QHash<QString, SetAsideDevice> m_blockedMicrophones;
};
