#include "Model/AppModel.h"

#include "Capture/CaptureEngine.h"
#include "Capture/Remuxer.h"
#include "Capture/StandInDevices.h"
#include "DiskSpacePolicy.h"
#include "MediaFiles.h"
#include "Model/Settings.h"
#include "Platform/DiagnosticLog.h"
#include "Platform/MicrophoneUsers.h"
#include "Platform/UserNotifications.h"
#include "SetupChecklist.h"
#include "SidecarStore.h"
#include "UserDefaults.h"

#include "QtPrinters.h"
#include "SmallFileSystem.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <KVSupport/RecordingsFolder.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

constexpr int generousWaitMs = 20000;

class FakeClock final : public DateProvider
{
public:
    QDateTime now() const override { return current; }
    void advance(qint64 seconds) { current = current.addSecs(seconds); }

    // A Tuesday afternoon in the machine's own zone.
    QDateTime current{QDate(2024, 5, 14), QTime(14, 5, 0)};
};

class FakeMicrophoneUsers final : public MicrophoneUsers
{
public:
    QList<MicUser> snapshot() override
    {
        ++snapshots;
        return users;
    }
    std::optional<QStringList> windowTitles(const QString &) override { return std::nullopt; }
    void start() override {}
    void stop() override {}

    QList<MicUser> users;
    // Every poll takes one.
    int snapshots = 0;
};

class FakeNotifications final : public UserNotifications
{
public:
    void requestAuthorization() override {}
    void post(const QString &title, const QString &body) override { posts.append({title, body}); }
    void postAsk(const QString &label, const QString &) override { asks.append(label); }
    void withdrawAsk(const QString &label) override { withdrawn.append(label); }

    QList<std::pair<QString, QString>> posts;
    QStringList asks;
    QStringList withdrawn;
};

// Stands in for the remux: the .mp4 is a copy, and the .mov goes only when
// the copy worked.
std::optional<RecorderError> copyRemux(const QString &movPath, const QString &mp4Path)
{
    QFile::remove(mp4Path);
    if (!QFile::copy(movPath, mp4Path))
        return RecorderError::remuxFailed(QStringLiteral("copy failed"));
    QFile::remove(movPath);
    return std::nullopt;
}

// Writes a few bytes as the .mov of every start and converts it on a kept
// stop; a camera listed in `refusing` does not open. Like the real writer,
// a capture that breaks by itself is reported at once but its file is
// whole only a moment later, when the writer has flushed the rest.
class FakeEngine final : public CaptureEngine
{
public:
    static inline const QByteArray fragments = QByteArrayLiteral("movie fragments");
    static inline const QByteArray wholeMovie = fragments + QByteArrayLiteral(", last fragment and end of file");

    std::optional<RecorderError> start(const std::optional<CaptureDeviceInfo> &camera,
                                       const std::optional<CaptureDeviceInfo> &microphone,
                                       const QString &movPath) override
    {
        if (recording)
            return RecorderError::alreadyRecording();
        if ((!camera && !microphone) || opensNothing)
            return RecorderError::noInputsAvailable();
        if (camera && refusing.contains(camera->uniqueID))
            return RecorderError::cannotAddVideoInput();
        writeFile(movPath, fragments);
        recording = true;
        fileEnded = false;
        finishError.reset();
        currentMov = movPath;
        startedCameras.append(camera ? camera->localizedName : QStringLiteral("none"));
        startedMicrophones.append(microphone ? microphone->localizedName : QStringLiteral("none"));
        return std::nullopt;
    }

    void stopAndKeep(const QString &mp4Path, std::function<void(std::optional<RecorderError>)> done) override
    {
        if (!std::exchange(recording, false)) {
            QTimer::singleShot(0, [done] { done(RecorderError::notRecording()); });
            return;
        }
        endFile();
        const QString mov = currentMov;
        QTimer::singleShot(0, [=, error = keepError] { done(error ? error : copyRemux(mov, mp4Path)); });
    }

    void stopAndDiscard(std::function<void()> done) override
    {
        recording = false;
        QFile::remove(currentMov);
        QTimer::singleShot(0, done);
    }

    void whenFileEnded(std::function<void(bool ended)> done) override
    {
        if (fileEnded || writerHangs)
            QTimer::singleShot(0, [done, ended = fileEnded] { done(ended); });
        else
            waiters.push_back(std::move(done));
    }

    std::optional<PlatformError> lastRecordingFinishError() const override { return finishError; }

    // The capture breaks by itself; its writer finishes the file later.
    void fail(const RecorderError &error)
    {
        recording = false;
        onFailure(error);
        if (!writerHangs)
            QTimer::singleShot(flushMs, &m_timers, [this] { endFile(); });
    }

    // The disk had no room for the file: it ends with the system's ENOSPC.
    void failForWantOfRoom()
    {
        finishError =
            PlatformError{.domain = QStringLiteral("libav"),
                          .code = -ENOSPC,
                          .description = QStringLiteral("No space left on device"),
                          .underlying = PlatformError::Underlying{.domain = QStringLiteral("errno"), .code = ENOSPC}};
        fail(RecorderError::sessionRuntimeFailure(finishError->description));
    }

    bool recording = false;
    // What the file of the last start ended with.
    std::optional<PlatformError> finishError;
    // What a kept stop's conversion fails with; none: it copies.
    std::optional<RecorderError> keepError;
    bool fileEnded = true;
    bool writerHangs = false;
    int flushMs = 100;
    QString currentMov;
    QSet<QString> refusing;
    bool opensNothing = false;
    QStringList startedCameras;
    QStringList startedMicrophones;

private:
    void endFile()
    {
        if (fileEnded)
            return;
        if (QFile::exists(currentMov)) // a discarded file is written to nowhere
            writeFile(currentMov, wholeMovie);
        fileEnded = true;
        for (const auto &waiter : std::exchange(waiters, {}))
            waiter(true);
    }

    std::vector<std::function<void(bool)>> waiters;
    QObject m_timers; // ends the pending flush with the engine
};

// A volume whose free space the test sets, and may change during a call.
class FakeDisk final : public FileSystemAccess
{
public:
    explicit FakeDisk(std::function<qint64()> freeBytes) : m_freeBytes(std::move(freeBytes)) {}
    std::optional<qint64> availableBytes(const QString &) const override { return m_freeBytes(); }

private:
    std::function<qint64()> m_freeBytes;
};

Sidecar readSidecar(const QString &path)
{
    const std::variant<Sidecar, SidecarError> read = SidecarStore::read(path);
    if (!std::holds_alternative<Sidecar>(read)) {
        ADD_FAILURE() << "unreadable sidecar " << path.toStdString();
        return {};
    }
    return std::get<Sidecar>(read);
}

const QString waitingForRoomNote = QStringLiteral("Kept as .mov until there is room for its .mp4.");
const QString convertedWithRoomNote = QStringLiteral("Converted to .mp4 once there was room.");

const MicUser zoomUser{.bundleID = QStringLiteral("us.zoom.xos"), .pid = 4242, .windowTitles = std::nullopt};

class AppModelTest : public ::testing::Test
{
public:
    AppModelTest()
    {
        qputenv("KESTOVA_STANDIN_DEVICES", "1");
        folder.root = home.path(QStringLiteral("Videos/Kestova"));
    }
    ~AppModelTest() override { qunsetenv("KESTOVA_STANDIN_DEVICES"); }

    AppModel &model()
    {
        if (!m_model) {
            auto engineOwned = std::make_unique<FakeEngine>();
            auto micOwned = std::make_unique<FakeMicrophoneUsers>();
            auto notesOwned = std::make_unique<FakeNotifications>();
            engine = engineOwned.get();
            mic = micOwned.get();
            notes = notesOwned.get();
            AppModel::Services services;
            services.engine = std::move(engineOwned);
            services.microphoneUsers = std::move(micOwned);
            services.notifications = std::move(notesOwned);
            if (discovery) {
                // Access then comes from what the catalogue finds.
                services.discoverDevices = [found = *discovery] { return found; };
            } else {
                services.permissionProbes = PermissionProbes{
                    .camera = [] { return DeviceAccess::granted; },
                    .microphone = [this] { return microphoneAllowed ? DeviceAccess::granted : DeviceAccess::denied; },
                    .windowTitles = [] { return false; }};
            }
            if (freeBytes)
                services.fileSystem = std::make_shared<const FakeDisk>([this] { return freeBytes.value_or(0); });
            services.remux = [this](const QString &mov, const QString &mp4) {
                {
                    const std::lock_guard<std::mutex> lock(remuxedLock);
                    remuxed.append(QFileInfo(mov).completeBaseName());
                }
                // Held while the test holds the gate.
                const std::lock_guard<std::mutex> pass(remuxGate);
                if (realRemux)
                    return Remuxer::remuxToMP4(mov, mp4);
                if (remuxFails)
                    return std::optional(RecorderError::remuxFailed(QStringLiteral("too short")));
                if (remuxFindsNoFrames)
                    return std::optional(Remuxer::noFramesError());
                return copyRemux(mov, mp4);
            };
            services.launchAtLoginExecutable = home.path(QStringLiteral("kestova-recorder"));
            m_model = std::make_unique<AppModel>(folder, &settings, clock, std::move(services));
        }
        return *m_model;
    }

    void waitForJobs()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().jobsIdle(); }, generousWaitMs));
    }

    // A Zoom user that has been on the microphone for 5 seconds: long
    // enough for the detector to act on the call.
    void seeZoomUserForFiveSeconds()
    {
        mic->users = {zoomUser};
        model().evaluateCalls(true);
        clock->advance(5);
        model().evaluateCalls(true);
    }

    // The same, and the recording has begun.
    void startZoomCall()
    {
        seeZoomUserForFiveSeconds();
        waitForJobs();
        ASSERT_TRUE(model().currentBaseName().has_value());
    }
    // The call application lets go of the microphone for the 20 seconds that end a call.
    void endZoomCall()
    {
        mic->users.clear();
        model().evaluateCalls(true);
        clock->advance(20);
        model().evaluateCalls(true);
        waitForJobs();
    }

    QString sidecarPath(const QString &baseName) const { return folder.sidecarURL(baseName); }

    // The base names of the .movs converted so far, in order.
    QStringList remuxedSoFar()
    {
        const std::lock_guard<std::mutex> lock(remuxedLock);
        return remuxed;
    }

    // Waits until the model has polled `count` more times.
    bool waitForPolls(int count)
    {
        const int until = mic->snapshots + count;
        return waitFor([&] { return mic->snapshots >= until; });
    }

    TempHome home;
    RecordingsFolder folder;
    Settings settings{UserDefaults(home.path(QStringLiteral("defaults.ini")))};
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::atomic_bool remuxFails = false;
    std::atomic_bool remuxFindsNoFrames = false;
    // The FFmpeg remux instead of a copy, for media made with `ffmpeg`.
    bool realRemux = false;
    // Every conversion waits while the test holds it.
    std::mutex remuxGate;
    bool microphoneAllowed = true;
    // Devices as the catalogue finds them; none: the stand-ins.
    std::optional<DeviceDiscovery> discovery;
    std::optional<qint64> freeBytes;
    FakeEngine *engine = nullptr;
    FakeMicrophoneUsers *mic = nullptr;
    FakeNotifications *notes = nullptr;

private:
    std::mutex remuxedLock;
    QStringList remuxed;
    std::unique_ptr<AppModel> m_model;
};

TEST_F(AppModelTest, ScriptedCallIsRecordedAndKept)
{
    AppModel &m = model();
    EXPECT_EQ(m.statusLine(), QStringLiteral("Idle \u2014 watching for calls"));
    EXPECT_EQ(m.folderSizeText(), QStringLiteral("Zero KB"));
    EXPECT_TRUE(QDir(folder.root).exists()) << "the model creates the recordings folder";

    mic->users = {zoomUser};
    m.evaluateCalls(true);
    clock->advance(4);
    m.evaluateCalls(true);
    EXPECT_EQ(m.sessionState(), SessionState::idle()) << "a call application counts only after 5 seconds";

    clock->advance(1);
    m.evaluateCalls(true);
    EXPECT_EQ(m.sessionState(), SessionState::recording(QStringLiteral("zoom#1")));
    waitForJobs();

    const QString baseName = QStringLiteral("2024-05-14_1405");
    ASSERT_EQ(m.currentBaseName(), baseName);
    Sidecar recording = readSidecar(sidecarPath(baseName));
    EXPECT_FALSE(recording.endedAt.has_value());
    EXPECT_EQ(recording.callName, QStringLiteral("Zoom \u00b7 Tue 14:05"));
    EXPECT_EQ(recording.roomCode, QString());
    EXPECT_EQ(recording.videoDevice, QStringLiteral("Stand-in Camera"));
    EXPECT_FALSE(recording.fallbackUsed);
    EXPECT_TRUE(QFile::exists(folder.movURL(baseName)));
    EXPECT_TRUE(notes->posts.isEmpty()) << "nothing to tell when the chosen devices opened";

    clock->advance(65);
    m.evaluateCalls(true);
    EXPECT_EQ(m.statusLine(),
              QStringLiteral("Recording 01:05 \u2014 Zoom \u2014 Stand-in Camera / Stand-in Microphone"));

    // The user leaves; the recording ends 20 seconds after the last sight.
    mic->users.clear();
    m.evaluateCalls(true);
    clock->advance(19);
    m.evaluateCalls(true);
    EXPECT_TRUE(m.sessionState().isRecording());
    clock->advance(1);
    m.evaluateCalls(true);
    EXPECT_EQ(m.sessionState(), SessionState::armed(QStringLiteral("zoom#1")));
    EXPECT_EQ(m.statusLine(), QStringLiteral("Not recording this call"));
    waitForJobs();
    m.evaluateCalls(true);
    EXPECT_EQ(m.sessionState(), SessionState::idle());

    EXPECT_FALSE(m.currentBaseName().has_value());
    EXPECT_TRUE(QFile::exists(folder.mp4URL(baseName)));
    EXPECT_FALSE(QFile::exists(folder.movURL(baseName)));
    recording = readSidecar(sidecarPath(baseName));
    ASSERT_TRUE(recording.endedAt.has_value());
    EXPECT_EQ(*recording.endedAt, clock->now());
    EXPECT_TRUE(recording.notes.isEmpty());
    EXPECT_EQ(m.folderSizeText(), AppModel::byteCountText(QFileInfo(folder.mp4URL(baseName)).size() +
                                                          QFileInfo(sidecarPath(baseName)).size()));
    EXPECT_NE(m.folderSizeText(), QStringLiteral("Zero KB"));
    EXPECT_EQ(m.statusLine(), QStringLiteral("Idle \u2014 watching for calls"));
}

TEST_F(AppModelTest, CaptureFailuresContinueBlockCameraGoSoundOnlyAndFinallyStop)
{
    AppModel &m = model();
    startZoomCall();
    const QString first = *m.currentBaseName();

    // 1: the camera delivered nothing. The call goes on in a new file with
    // the next camera, and the two parts point at each other.
    engine->fail(RecorderError::noFramesReceived());
    waitForJobs();
    ASSERT_TRUE(m.currentBaseName().has_value());
    const QString second = *m.currentBaseName();
    EXPECT_EQ(second, first + QStringLiteral("-2"));
    const Sidecar broken = readSidecar(sidecarPath(first));
    ASSERT_TRUE(broken.endedAt.has_value());
    ASSERT_FALSE(broken.notes.isEmpty());
    EXPECT_TRUE(broken.notes.constLast().startsWith(QStringLiteral("capture failed at ")));
    EXPECT_TRUE(broken.notes.constLast().endsWith(QStringLiteral("; continued in ") + second + QStringLiteral(".mp4")));
    EXPECT_EQ(readFile(folder.mp4URL(first)), FakeEngine::wholeMovie)
        << "the broken part is converted once its writer has finished the file";
    EXPECT_FALSE(QFile::exists(folder.movURL(first)));
    const Sidecar continued = readSidecar(sidecarPath(second));
    ASSERT_FALSE(continued.notes.isEmpty());
    EXPECT_EQ(continued.notes.constFirst(),
              QStringLiteral("continues ") + first + QStringLiteral(".mp4 after capture failure"));
    EXPECT_FALSE(continued.endedAt.has_value());
    EXPECT_EQ(continued.videoDevice, QStringLiteral("Stand-in Camera (freezes)")) << "the failing camera is blocked";
    EXPECT_TRUE(continued.fallbackUsed);
    EXPECT_TRUE(m.sessionState().isRecording());
    ASSERT_TRUE(m.captureWarning().has_value());
    EXPECT_TRUE(m.captureWarning()->startsWith(QStringLiteral("Capture problem at ")));
    EXPECT_TRUE(m.captureWarning()->endsWith(QStringLiteral(" Recording continues in ") + second + u'.'));
    EXPECT_EQ(m.lastRecordingError(), m.captureWarning());
    ASSERT_GE(notes->posts.size(), 2);
    EXPECT_TRUE(notes->posts.at(notes->posts.size() - 2)
                    .second.endsWith(QStringLiteral(" Restarting capture into a new file.")));
    EXPECT_EQ(notes->posts.constLast().second,
              QStringLiteral("Recording with Stand-in Camera (freezes) / Stand-in Microphone."));

    // 2 and 3 restart with cameras; 4 goes on with sound only.
    for (int failure = 2; failure <= 4; ++failure) {
        engine->fail(RecorderError::stalled(10));
        waitForJobs();
    }
    ASSERT_TRUE(m.currentBaseName().has_value());
    const Sidecar soundOnly = readSidecar(sidecarPath(*m.currentBaseName()));
    EXPECT_EQ(soundOnly.videoDevice, QStringLiteral("none"));
    EXPECT_TRUE(soundOnly.fallbackUsed);
    EXPECT_TRUE(soundOnly.notes.constLast().endsWith(QStringLiteral("recorded audio only.")))
        << soundOnly.notes.join(u'|').toStdString();
    EXPECT_EQ(engine->startedCameras.constLast(), QStringLiteral("none"));

    // Up to the 20th failure the call goes on; the 21st ends it and mutes it.
    for (int failure = 5; failure <= 20; ++failure) {
        engine->fail(RecorderError::stalled(10));
        waitForJobs();
        ASSERT_TRUE(m.currentBaseName().has_value()) << "failure " << failure;
    }
    const QString last = *m.currentBaseName();
    engine->fail(RecorderError::stalled(10));
    waitForJobs();
    EXPECT_FALSE(m.currentBaseName().has_value());
    EXPECT_EQ(m.sessionState(), SessionState::armed(QStringLiteral("zoom#1")));
    EXPECT_EQ(m.session().mutedRoomCode(), QStringLiteral("zoom#1"));
    ASSERT_TRUE(m.captureWarning().has_value());
    EXPECT_TRUE(m.captureWarning()->startsWith(QStringLiteral("Recording stopped at ")));
    // The call goes on, not recorded: the user is told so.
    EXPECT_EQ(notes->posts.constLast().second,
              QStringLiteral("Nothing was written for 10 s. This call is no longer being recorded."));
    const Sidecar ended = readSidecar(sidecarPath(last));
    EXPECT_TRUE(ended.endedAt.has_value());
    EXPECT_FALSE(ended.notes.constLast().contains(QStringLiteral("continued in")));

    // The call is still on the microphone, but it is not recorded again.
    m.evaluateCalls(true);
    waitForJobs();
    EXPECT_FALSE(m.sessionState().isRecording());
}

// A disk that fills up during a call: the broken part is ended at once
// and converted once there is room; the call is not given up, it goes on
// in a new part when the disk has room again, and the user is told both.
TEST_F(AppModelTest, ACallWhoseDiskFillsUpGoesOnOnceThereIsRoom)
{
    freeBytes = 1'500'000'000;
    AppModel &m = model();
    startZoomCall();
    const QString first = *m.currentBaseName();
    EXPECT_EQ(m.writing().baseNames, QStringList{first});
    m.startPolling();
    freeBytes = 0;
    engine->failForWantOfRoom();
    ASSERT_TRUE(waitFor([&] { return m.jobsIdle() && readSidecar(sidecarPath(first)).endedAt.has_value(); }));

    EXPECT_FALSE(m.currentBaseName().has_value());
    EXPECT_TRUE(m.sessionState().isRecording()) << "the call is not given up";
    // What the content program is told: nothing is written, the call is
    // paused after its part.
    EXPECT_EQ(m.writing().baseNames, QStringList());
    EXPECT_EQ(m.writing().pausedAfter, first);
    EXPECT_EQ(m.statusLine(), QStringLiteral("Recording paused \u2014 waiting for free disk space"));
    ASSERT_TRUE(m.captureWarning().has_value());
    EXPECT_TRUE(m.captureWarning()->startsWith(QStringLiteral("Recording paused at ")))
        << m.captureWarning()->toStdString();
    EXPECT_EQ(notes->posts.constLast().second,
              QStringLiteral("Capture stopped: No space left on device. Only 0.0 GB free \u2014 recording goes on in a "
                             "new file once there is room."));
    // Ended, pointing at no part that may never come, and waiting for room.
    const Sidecar broken = readSidecar(sidecarPath(first));
    ASSERT_EQ(broken.notes.size(), 2);
    EXPECT_TRUE(broken.notes.at(0).endsWith(QStringLiteral(": Capture stopped: No space left on device")))
        << broken.notes.join(u'|').toStdString();
    EXPECT_EQ(broken.notes.at(1), waitingForRoomNote);
    EXPECT_TRUE(QFile::exists(folder.movURL(first))) << "no room for its copy yet";
    EXPECT_EQ(engine->startedCameras.size(), 1);

    freeBytes = 1'200'000'000;
    const QString second = first + QStringLiteral("-2");
    ASSERT_TRUE(waitFor([&] { return m.jobsIdle() && m.currentBaseName() == second; }));
    EXPECT_EQ(m.writing().baseNames, QStringList{second});
    EXPECT_EQ(m.writing().pausedAfter, std::nullopt);
    EXPECT_EQ(readFile(folder.mp4URL(first)), FakeEngine::wholeMovie);
    EXPECT_FALSE(QFile::exists(folder.movURL(first)));
    EXPECT_EQ(readSidecar(sidecarPath(first)).notes.mid(1), (QStringList{waitingForRoomNote, convertedWithRoomNote}));
    EXPECT_EQ(readSidecar(sidecarPath(second)).notes.constFirst(),
              QStringLiteral("continues ") + first + QStringLiteral(".mp4 after capture failure"));
    EXPECT_EQ(notes->posts.constLast().second,
              QStringLiteral("There is room on the disk again: recording goes on in ") + second + u'.');
    // Good news is no warning: the status line says what the recorder does.
    EXPECT_EQ(m.captureWarning(), std::nullopt);
    EXPECT_EQ(m.statusLine(), QStringLiteral("Recording 00:00 \u2014 Zoom \u2014 Stand-in Camera / Stand-in "
                                             "Microphone \u2014 room on the disk again, going on in ") +
                                  second);

    // That is news while the call goes on; once it has ended, the recorder
    // shows no error: none is left.
    EXPECT_EQ(m.lastRecordingError(), std::nullopt);
    endZoomCall();
    m.evaluateCalls(true);
    EXPECT_EQ(m.sessionState(), SessionState::idle());
    EXPECT_EQ(m.captureWarning(), std::nullopt);
    EXPECT_EQ(m.lastRecordingError(), std::nullopt);
    m.stopPolling();
}

// The platform's descriptions come without a full stop; the notice and
// the warning still read as sentences.
TEST_F(AppModelTest, FailureWithoutAFullStopReadsAsASentence)
{
    AppModel &m = model();
    startZoomCall();
    const QString first = *m.currentBaseName();
    engine->fail(RecorderError::sessionRuntimeFailure(QStringLiteral("Input/output error")));
    waitForJobs();
    ASSERT_GE(notes->posts.size(), 1);
    EXPECT_EQ(notes->posts.constLast().second,
              QStringLiteral("Capture stopped: Input/output error. Restarting capture into a new file."));
    ASSERT_TRUE(m.captureWarning().has_value());
    EXPECT_TRUE(m.captureWarning()->endsWith(QStringLiteral(": Capture stopped: Input/output error. Recording "
                                                            "continues in ") +
                                             first + QStringLiteral("-2.")))
        << m.captureWarning()->toStdString();
}

// A call that ends with too little room for its copy: the user is told
// the recording waits for room, not that anything failed, and the .mov is
// converted once there is room.
TEST_F(AppModelTest, ACallThatEndsShortOfRoomIsConvertedOnceThereIsRoom)
{
    freeBytes = 1'500'000'000;
    AppModel &m = model();
    startZoomCall();
    const QString baseName = *m.currentBaseName();
    m.startPolling();
    freeBytes = 0;
    engine->keepError = Remuxer::noRoomError();
    endZoomCall();

    EXPECT_FALSE(m.sessionState().isRecording());
    ASSERT_FALSE(notes->posts.isEmpty());
    EXPECT_EQ(notes->posts.constLast().second, QStringLiteral("The recording ") + baseName +
                                                   QStringLiteral(" was kept as ") + baseName +
                                                   QStringLiteral(".mov until there is room for its .mp4."));
    EXPECT_EQ(m.lastRecordingError(), std::nullopt);
    const Sidecar ended = readSidecar(sidecarPath(baseName));
    EXPECT_TRUE(ended.endedAt.has_value());
    EXPECT_EQ(ended.notes, QStringList{waitingForRoomNote});
    EXPECT_TRUE(QFile::exists(folder.movURL(baseName)));

    freeBytes = 1'200'000'000;
    // The .mov goes within the job that converts it.
    ASSERT_TRUE(waitFor([&] { return !QFile::exists(folder.movURL(baseName)) && m.jobsIdle(); }));
    m.stopPolling();
    EXPECT_EQ(readFile(folder.mp4URL(baseName)), FakeEngine::wholeMovie);
    EXPECT_EQ(readSidecar(sidecarPath(baseName)).notes, (QStringList{waitingForRoomNote, convertedWithRoomNote}));
    EXPECT_EQ(m.lastRecordingError(), std::nullopt);
}

// A call that ends while the disk is full is over: room that comes back
// later begins nothing.
TEST_F(AppModelTest, RoomAfterTheCallBeginsNothing)
{
    freeBytes = 1'500'000'000;
    AppModel &m = model();
    startZoomCall();
    m.startPolling();
    freeBytes = 0;
    engine->failForWantOfRoom();
    ASSERT_TRUE(waitFor([&] { return m.jobsIdle() && m.statusLine().startsWith(QStringLiteral("Recording paused")); }));

    const QString pausedAt = QLocale::system().toString(clock->now().toLocalTime().time(), QLocale::ShortFormat);
    endZoomCall();
    EXPECT_FALSE(m.sessionState().isRecording());
    EXPECT_FALSE(m.statusLine().startsWith(QStringLiteral("Recording paused"))) << m.statusLine().toStdString();
    // What is shown after the call is true of it: nothing more will come.
    EXPECT_EQ(m.lastRecordingError(),
              QStringLiteral("Recording stopped at ") + pausedAt + QStringLiteral(": the disk had no room to go on."));

    freeBytes = 1'200'000'000;
    // The part before is converted once there is room, and nothing begins.
    ASSERT_TRUE(waitFor([&] { return QDir(folder.root).entryList({QStringLiteral("*.mov")}).isEmpty(); }));
    waitForJobs();
    EXPECT_EQ(engine->startedCameras.size(), 1);
    m.stopPolling();
}

// A file where the recordings folder belongs: the call is refused for that,
// not put down to a full disk or to cameras that would not open.
TEST_F(AppModelTest, ACallWithoutItsFolderIsRefusedForThat)
{
    writeFile(folder.root, "notes");
    AppModel &m = model();
    seeZoomUserForFiveSeconds();
    waitForJobs();
    EXPECT_FALSE(m.currentBaseName().has_value());
    EXPECT_TRUE(engine->startedCameras.isEmpty());
    EXPECT_EQ(notes->posts.constLast().second,
              QStringLiteral("The recordings folder %1 can't be made (Not a directory) \u2014 not recording this call.")
                  .arg(folder.root));
    EXPECT_EQ(readFile(folder.root), QByteArray("notes"));
}

TEST_F(AppModelTest, FatalFailureNeverRestartsAndKeepsWhatWasWritten)
{
    AppModel &m = model();
    startZoomCall();
    const QString baseName = *m.currentBaseName();
    remuxFails = true;
    engine->fail(RecorderError::noInputsAvailable());
    waitForJobs();
    EXPECT_FALSE(m.currentBaseName().has_value());
    EXPECT_FALSE(m.sessionState().isRecording());
    const Sidecar broken = readSidecar(sidecarPath(baseName));
    EXPECT_TRUE(broken.endedAt.has_value());
    EXPECT_EQ(broken.notes.constLast(),
              QStringLiteral("Converting the partial recording to .mp4 failed; the .mov was left in place."));
    EXPECT_TRUE(QFile::exists(folder.movURL(baseName)));
}

// A stop that the engine reaches only after its capture broke still
// converts the partial .mov instead of reporting a conversion never tried.
TEST_F(AppModelTest, StopReachingAFailedEngineConvertsThePartialMovie)
{
    AppModel &m = model();
    startZoomCall();
    const QString baseName = *m.currentBaseName();
    m.callDetector().manualStop(clock->now());
    m.session().stopAndKeep();
    engine->fail(RecorderError::stalled(10)); // queued behind the stop
    waitForJobs();

    EXPECT_EQ(readFile(folder.mp4URL(baseName)), FakeEngine::wholeMovie) << "converted once the file has ended";
    EXPECT_FALSE(QFile::exists(folder.movURL(baseName)));
    const Sidecar kept = readSidecar(sidecarPath(baseName));
    EXPECT_TRUE(kept.endedAt.has_value());
    EXPECT_TRUE(kept.notes.isEmpty()) << kept.notes.join(u'|').toStdString();
    EXPECT_NE(m.lastRecordingError().value_or(QString()).left(26), QStringLiteral("The MP4 conversion failed,"));
}

// A writer that never finishes the file: converting what is there would
// keep a part and delete the rest with the .mov, so the .mov stays and the
// sidecar says why.
TEST_F(AppModelTest, FileThatNeverEndsIsLeftAsMovie)
{
    AppModel &m = model();
    startZoomCall();
    const QString broken = *m.currentBaseName();
    engine->writerHangs = true;
    engine->fail(RecorderError::stalled(10));
    waitForJobs();
    const Sidecar part = readSidecar(sidecarPath(broken));
    EXPECT_TRUE(part.endedAt.has_value());
    EXPECT_EQ(part.notes.constLast(),
              QStringLiteral("The partial recording was still being written; the .mov was left in place."));
    EXPECT_TRUE(QFile::exists(folder.movURL(broken)));
    EXPECT_FALSE(QFile::exists(folder.mp4URL(broken)));

    // The same behind a stop that reaches an engine whose capture broke.
    ASSERT_TRUE(m.currentBaseName().has_value());
    const QString stopped = *m.currentBaseName();
    m.callDetector().manualStop(clock->now());
    m.session().stopAndKeep();
    engine->fail(RecorderError::stalled(10));
    waitForJobs();
    const Sidecar kept = readSidecar(sidecarPath(stopped));
    EXPECT_TRUE(kept.endedAt.has_value());
    EXPECT_EQ(kept.notes.constLast(), QStringLiteral("MP4 conversion failed (The capture did not finish writing the "
                                                     "file.); kept the original recording as ") +
                                          stopped + QStringLiteral(".mov"));
    EXPECT_TRUE(QFile::exists(folder.movURL(stopped)));
    EXPECT_FALSE(QFile::exists(folder.mp4URL(stopped)));
}

// A part that holds not one frame is told as such, not as a recording kept
// as .mov: the broken part of a call and a stopped one.
TEST_F(AppModelTest, PartsWithoutAFrameAreToldAsSuch)
{
    AppModel &m = model();
    startZoomCall();
    const QString broken = *m.currentBaseName();
    remuxFindsNoFrames = true;
    engine->fail(RecorderError::stalled(10));
    waitForJobs();
    EXPECT_EQ(readSidecar(sidecarPath(broken)).notes.constLast(),
              QStringLiteral("The partial recording holds no frames."));

    ASSERT_TRUE(m.currentBaseName().has_value());
    const QString stopped = *m.currentBaseName();
    engine->keepError = Remuxer::noFramesError();
    m.callDetector().manualStop(clock->now());
    m.session().stopAndKeep();
    waitForJobs();
    EXPECT_EQ(m.lastRecordingError(),
              QStringLiteral("The recording ") + stopped + QStringLiteral(" was lost: no video file was written."));
    const Sidecar lost = readSidecar(sidecarPath(stopped));
    EXPECT_TRUE(lost.endedAt.has_value());
    EXPECT_EQ(lost.notes.constLast(),
              QStringLiteral("No video file was written; capture finished with: no error reported"));
}

// A microphone that delivers nothing is blamed itself: the call goes on with
// the same camera and the next microphone.
TEST_F(AppModelTest, DeadMicrophoneIsReplacedAndTheCameraKept)
{
    AppModel &m = model();
    startZoomCall();
    const QString first = *m.currentBaseName();
    engine->fail(RecorderError::noSoundReceived());
    waitForJobs();
    ASSERT_TRUE(m.currentBaseName().has_value());
    const Sidecar continued = readSidecar(sidecarPath(*m.currentBaseName()));
    EXPECT_EQ(continued.videoDevice, QStringLiteral("Stand-in Camera"));
    EXPECT_EQ(continued.audioDevice, QStringLiteral("Stand-in Microphone (silent)"));
    EXPECT_EQ(engine->startedCameras,
              (QStringList{QStringLiteral("Stand-in Camera"), QStringLiteral("Stand-in Camera")}));
    EXPECT_TRUE(readSidecar(sidecarPath(first)).notes.constLast().contains(u"The microphone delivered no sound."));
}

// Quit or a termination signal during a call: the recording is stopped and
// kept like any other before the program ends, after the jobs queued before.
TEST_F(AppModelTest, QuitStopsAndKeepsTheRecordingInProgress)
{
    AppModel &m = model();
    m.startPolling();
    startZoomCall();
    const QString baseName = *m.currentBaseName();
    engine->fail(RecorderError::stalled(10)); // queued first: the quit stops its continuation
    bool finished = false;
    m.finishBeforeQuit(QStringLiteral("SIGTERM"), [&] { finished = true; });
    EXPECT_FALSE(m.isPolling());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, generousWaitMs));
    EXPECT_TRUE(m.jobsIdle());
    EXPECT_FALSE(m.currentBaseName().has_value());

    const QString continuation = baseName + QStringLiteral("-2");
    for (const QString &part : {baseName, continuation}) {
        EXPECT_TRUE(readSidecar(sidecarPath(part)).endedAt.has_value()) << part.toStdString();
        EXPECT_EQ(readFile(folder.mp4URL(part)), FakeEngine::wholeMovie) << part.toStdString();
        EXPECT_FALSE(QFile::exists(folder.movURL(part))) << part.toStdString();
    }
    DiagnosticLog::shared().flush();
    EXPECT_TRUE(
        readFile(DiagnosticLog::shared().fileURL())
            .contains(" quit during recording: " + continuation.toUtf8() + " SIGTERM; stopping and keeping it\n"));

    // Nothing in progress: the quit only waits for the chain.
    finished = false;
    m.finishBeforeQuit(QStringLiteral("Quit"), [&] { finished = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, generousWaitMs));
}

TEST_F(AppModelTest, RefusedStartSaysWhyInTheLog)
{
    microphoneAllowed = false;
    AppModel &m = model();
    seeZoomUserForFiveSeconds();
    waitForJobs();
    EXPECT_FALSE(m.currentBaseName().has_value());
    DiagnosticLog::shared().flush();
    EXPECT_TRUE(
        readFile(DiagnosticLog::shared().fileURL())
            .contains(" begin refused: room=zoom#1 Microphone access is denied, so nothing could be recorded."));
}

TEST_F(AppModelTest, CameraThatRefusesFallsBackToTheNextOne)
{
    AppModel &m = model();
    mic->users = {zoomUser};
    m.evaluateCalls(true);
    engine->refusing.insert(QStringLiteral("standin:camera"));
    clock->advance(5);
    m.evaluateCalls(true);
    waitForJobs();
    ASSERT_TRUE(m.currentBaseName().has_value());
    const Sidecar sidecar = readSidecar(sidecarPath(*m.currentBaseName()));
    EXPECT_EQ(sidecar.videoDevice, QStringLiteral("Stand-in Camera (freezes)"));
    EXPECT_TRUE(sidecar.fallbackUsed);
    EXPECT_EQ(sidecar.notes, QStringList{QStringLiteral(
                                 "Camera Stand-in Camera refused to open; recorded with Stand-in Camera (freezes).")});
    EXPECT_EQ(notes->posts.constLast().second,
              QStringLiteral("Recording with Stand-in Camera (freezes) / Stand-in Microphone."));
    EXPECT_TRUE(m.statusLine().endsWith(QStringLiteral("Stand-in Camera (freezes) / Stand-in Microphone")));
}

TEST_F(AppModelTest, DiscardLeavesNothingBehind)
{
    AppModel &m = model();
    startZoomCall();
    const QString baseName = *m.currentBaseName();
    m.callDetector().manualStop(clock->now());
    m.session().stopAndDiscard();
    waitForJobs();
    EXPECT_FALSE(QFile::exists(sidecarPath(baseName)));
    EXPECT_FALSE(QFile::exists(folder.movURL(baseName)));
    EXPECT_FALSE(QFile::exists(folder.mp4URL(baseName)));
}

TEST_F(AppModelTest, AskBeforeRecordingWaitsForTheAnswer)
{
    settings.setAskBeforeRecording(true);
    AppModel &m = model();
    seeZoomUserForFiveSeconds();
    EXPECT_EQ(notes->asks, QStringList{QStringLiteral("zoom#1")});
    EXPECT_EQ(m.pendingAskLabel(), QStringLiteral("zoom#1"));
    EXPECT_EQ(m.statusLine(), QStringLiteral("Call detected \u2014 record it? (see notification)"));
    EXPECT_EQ(m.sessionState(), SessionState::idle());

    notes->onAskAnswer(QStringLiteral("zoom#1"), true);
    EXPECT_FALSE(m.pendingAskLabel().has_value());
    EXPECT_EQ(m.sessionState(), SessionState::recording(QStringLiteral("zoom#1")));
    waitForJobs();
    EXPECT_TRUE(m.currentBaseName().has_value());
}

TEST_F(AppModelTest, UnansweredAskIsWithdrawnWhenTheCallEnds)
{
    settings.setAskBeforeRecording(true);
    AppModel &m = model();
    seeZoomUserForFiveSeconds();
    mic->users.clear();
    m.evaluateCalls(true);
    clock->advance(20);
    m.evaluateCalls(true);
    EXPECT_EQ(notes->withdrawn, QStringList{QStringLiteral("zoom#1")});
    EXPECT_FALSE(m.pendingAskLabel().has_value());
    EXPECT_EQ(m.statusLine(), QStringLiteral("Idle \u2014 watching for calls"));
}

TEST_F(AppModelTest, RecordNowWithoutACallIsAManualRecording)
{
    AppModel &m = model();
    m.recordNowFromMenu();
    EXPECT_EQ(m.sessionState(), SessionState::recording(QStringLiteral("manual#1")));
    waitForJobs();
    EXPECT_EQ(m.currentCallName(), QStringLiteral("Manual recording"));
    m.recordNowFromMenu();
    EXPECT_EQ(m.sessionState(), SessionState::recording(QStringLiteral("manual#1"))) << "a second press does nothing";
}

// A recording an earlier run left without its end: a sidecar with no end time.
void writeInterrupted(const RecordingsFolder &folder, const QString &baseName, const QDateTime &startedAt)
{
    QDir().mkpath(folder.root);
    const Sidecar sidecar{.roomCode = QString(),
                          .startedAt = startedAt,
                          .endedAt = std::nullopt,
                          .videoDevice = QStringLiteral("Cam"),
                          .audioDevice = QStringLiteral("Mic"),
                          .fallbackUsed = false,
                          .interrupted = false,
                          .notes = {},
                          .source = std::nullopt,
                          .callName = QStringLiteral("Call")};
    ASSERT_FALSE(SidecarStore::write(sidecar, folder.sidecarURL(baseName), QTimeZone::systemTimeZone()));
}

// A recording an earlier run ended, ten minutes long, whose .mov waits for
// room for its .mp4: the sidecar says so; the .mov is the caller's.
Sidecar writeWaitingForRoom(const RecordingsFolder &folder, const QString &baseName)
{
    writeInterrupted(folder, baseName, QDateTime(QDate(2024, 5, 13), QTime(9, 0)));
    Sidecar waiting = readSidecar(folder.sidecarURL(baseName));
    waiting.endedAt = waiting.startedAt.addSecs(600);
    waiting.notes = {waitingForRoomNote};
    EXPECT_FALSE(SidecarStore::write(waiting, folder.sidecarURL(baseName), QTimeZone::systemTimeZone()));
    return waiting;
}

// The recordings folder on a tmpfs of `bytes` (and `inodes`), mounted for
// this thread and those it starts from now on.
std::unique_ptr<SmallFileSystem> mountSmallDisk(const RecordingsFolder &folder, qint64 bytes,
                                                std::optional<qint64> inodes = std::nullopt)
{
    // Threads started before the mount would see the folder beneath it.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(QDir().mkpath(folder.root));
    return std::make_unique<SmallFileSystem>(folder.root, bytes, inodes);
}

TEST_F(AppModelTest, RepairFinishesInterruptedRecordingsButNotTheLiveOne)
{
    const auto interrupted = [&](const QString &baseName, const QDateTime &startedAt) {
        writeInterrupted(folder, baseName, startedAt);
    };
    const QDateTime morning(QDate(2024, 5, 13), QTime(9, 0));
    interrupted(QStringLiteral("2024-05-13_0900"), morning);
    writeFile(folder.movURL(QStringLiteral("2024-05-13_0900")), QByteArrayLiteral("fragments"));
    const QDateTime movWritten = QFileInfo(folder.movURL(QStringLiteral("2024-05-13_0900"))).lastModified();
    interrupted(QStringLiteral("2024-05-13_1000"), morning.addSecs(3600));
    // Converted just before the crash: its .mp4 is the recording.
    interrupted(QStringLiteral("2024-05-13_1100"), morning.addSecs(7200));
    writeFile(folder.mp4URL(QStringLiteral("2024-05-13_1100")), QByteArrayLiteral("movie"));

    AppModel &m = model();
    startZoomCall(); // polling started before the repair: a live recording
    const QString live = *m.currentBaseName();

    bool repaired = false;
    m.repairInterruptedRecordings([&] { repaired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return repaired; }, generousWaitMs));

    const Sidecar withMovie = readSidecar(folder.sidecarURL(QStringLiteral("2024-05-13_0900")));
    EXPECT_TRUE(withMovie.interrupted);
    EXPECT_EQ(withMovie.endedAt, QDateTime::fromSecsSinceEpoch(movWritten.toSecsSinceEpoch()));
    EXPECT_EQ(withMovie.notes,
              QStringList{QStringLiteral("Recording was interrupted; the .mov was remuxed to .mp4 on next launch.")});
    EXPECT_TRUE(QFile::exists(folder.mp4URL(QStringLiteral("2024-05-13_0900"))));

    const Sidecar withoutMovie = readSidecar(folder.sidecarURL(QStringLiteral("2024-05-13_1000")));
    EXPECT_TRUE(withoutMovie.interrupted);
    EXPECT_EQ(withoutMovie.endedAt, withoutMovie.startedAt);
    EXPECT_EQ(withoutMovie.notes, QStringList{QStringLiteral("Recording was interrupted and no .mov file was found.")});
    DiagnosticLog::shared().flush();
    const QByteArray log = readFile(DiagnosticLog::shared().fileURL());
    EXPECT_TRUE(log.contains(" repair: 2024-05-13_0900 remuxed to .mp4\n")) << log.constData();
    EXPECT_TRUE(log.contains(" repair: 2024-05-13_1000 had no .mov\n")) << log.constData();

    const Sidecar liveSidecar = readSidecar(folder.sidecarURL(live));
    EXPECT_FALSE(liveSidecar.endedAt.has_value());
    EXPECT_FALSE(liveSidecar.interrupted);
    EXPECT_TRUE(QFile::exists(folder.movURL(live))) << "the live capture file is left alone";

    // One with nothing on disk is not counted as recovered.
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("Kestova Recorder"),
         QStringLiteral("Recovered 2 interrupted recording(s). The interrupted recording 2024-05-13_1000 could not be "
                        "recovered: no recording file was found.")}};
    EXPECT_EQ(notes->posts, expected);

    // Nothing left to repair: no second notification.
    repaired = false;
    notes->posts.clear();
    m.repairInterruptedRecordings([&] { repaired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return repaired; }, generousWaitMs));
    EXPECT_TRUE(notes->posts.isEmpty());
}

// Cuts the capture-like movie at `path` where its last fragment (the one
// from 10 s of 12) begins its index, or its samples, plus `bytes`.
void cutLastFragment(const QString &path, const QByteArray &from, qsizetype bytes)
{
    QFile movie(path);
    ASSERT_TRUE(movie.open(QIODevice::ReadWrite));
    const QByteArray content = movie.readAll();
    const qsizetype at = content.lastIndexOf(from) - 4;
    ASSERT_GT(at, 0);
    ASSERT_TRUE(movie.resize(at + bytes));
}

// A crash during a capture that wrote only its header leaves a .mov without
// a frame: nothing is recovered from it and the notice says so; its end is
// its start, not the moment the header was written. A whole one ends where
// what it holds ends, and so do those a disk that filled cut off in their
// last fragment: one cut inside that fragment's index (which opens nowhere
// until it is cut after its last whole fragment) keeps its whole fragments;
// one cut inside the fragment's samples, which hold picture first and sound
// after, keeps what plays whole in both, with no frame cut short. The
// notice gives the seconds each plays.
TEST_F(AppModelTest, RepairTellsWhatTheMoviesHeld)
{
    realRemux = true;
    const QDateTime morning(QDate(2024, 5, 13), QTime(9, 0));
    const QString empty = QStringLiteral("2024-05-13_0900");
    const QString whole = QStringLiteral("2024-05-13_1000");
    const QString cut = QStringLiteral("2024-05-13_1100");
    const QString cutInSamples = QStringLiteral("2024-05-13_1200");
    writeInterrupted(folder, empty, morning);
    ASSERT_TRUE(makeHeaderOnlyMovie(folder.movURL(empty)));
    writeInterrupted(folder, whole, morning.addSecs(3600));
    ASSERT_TRUE(makeCaptureLikeMovie(folder.movURL(whole), 6));
    writeInterrupted(folder, cut, morning.addSecs(7200));
    ASSERT_TRUE(makeCaptureLikeMovie(folder.movURL(cut), 12));
    writeInterrupted(folder, cutInSamples, morning.addSecs(3 * 3600));
    ASSERT_TRUE(QFile::copy(folder.movURL(cut), folder.movURL(cutInSamples)));
    cutLastFragment(folder.movURL(cut), "moof", 154);
    cutLastFragment(folder.movURL(cutInSamples), "mdat", 60000);

    bool repaired = false;
    model().repairInterruptedRecordings([&] { repaired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return repaired; }, generousWaitMs));

    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("Kestova Recorder"),
         QStringLiteral("Recovered 3 interrupted recording(s). Kept 6 s of 2024-05-13_1000. Kept 10 s of "
                        "2024-05-13_1100. Kept 10 s of 2024-05-13_1200. The interrupted recording 2024-05-13_0900 "
                        "could not be recovered: the recording holds no frames.")}};
    EXPECT_EQ(notes->posts, expected);

    for (const QString &baseName : {cut, cutInSamples}) {
        const Sidecar cutOff = readSidecar(folder.sidecarURL(baseName));
        ASSERT_TRUE(cutOff.endedAt.has_value());
        EXPECT_NEAR(double(cutOff.startedAt.secsTo(*cutOff.endedAt)), 10.0, 1.0);
        EXPECT_FALSE(QFile::exists(folder.movURL(baseName))) << "one copy of the call";
        const auto media = readMedia(folder.mp4URL(baseName));
        ASSERT_TRUE(media);
        EXPECT_NEAR(media->videoSeconds, media->audioSeconds, 0.1) << baseName.toStdString();
        EXPECT_EQ(decodingErrors(folder.mp4URL(baseName)), QString());
    }

    const Sidecar nothing = readSidecar(folder.sidecarURL(empty));
    EXPECT_TRUE(nothing.interrupted);
    EXPECT_EQ(nothing.endedAt, nothing.startedAt);
    EXPECT_EQ(nothing.notes, QStringList{QStringLiteral(
                                 "Recording was interrupted; remux to .mp4 failed, the .mov was left in place.")});
    EXPECT_FALSE(QFile::exists(folder.mp4URL(empty)));
    EXPECT_TRUE(QFile::exists(folder.movURL(empty)));

    const Sidecar kept = readSidecar(folder.sidecarURL(whole));
    ASSERT_TRUE(kept.endedAt.has_value());
    EXPECT_NEAR(double(kept.startedAt.secsTo(*kept.endedAt)), 6.0, 1.0);
    EXPECT_FALSE(QFile::exists(folder.movURL(whole)));
    const auto media = readMedia(folder.mp4URL(whole));
    ASSERT_TRUE(media);
    EXPECT_NEAR(media->durationSeconds, 6.0, 0.2);
}

// A sidecar larger than a sidecar may be is never read, so whether its
// recording ended can't be told; a .mov beside it is a capture still to
// convert. It is converted, the sidecar is set aside under a name no reader
// takes for a recording's, and the user is told where it went.
TEST_F(AppModelTest, RepairSetsAsideASidecarTooLargeToRead)
{
    const QString baseName = QStringLiteral("2024-05-13_0900");
    ASSERT_TRUE(QDir().mkpath(folder.root));
    const QByteArray large(KVSupport::RecordingsFolder::sidecarMaxBytes + 1, 'x');
    writeFile(folder.sidecarURL(baseName), large);
    writeFile(folder.movURL(baseName), QByteArrayLiteral("fragments"));

    bool repaired = false;
    model().repairInterruptedRecordings([&] { repaired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return repaired; }, generousWaitMs));

    const QString aside = baseName + QStringLiteral(".json.damaged-") +
                          clock->now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("Kestova Recorder"),
         QStringLiteral("Recovered 1 interrupted recording(s). The sidecar of the interrupted recording %1 is larger "
                        "than a sidecar can be (%2 bytes); it was set aside as %3.")
             .arg(baseName)
             .arg(large.size())
             .arg(aside)}};
    EXPECT_EQ(notes->posts, expected);
    EXPECT_EQ(readFile(folder.mp4URL(baseName)), QByteArrayLiteral("fragments"));
    EXPECT_FALSE(QFile::exists(folder.movURL(baseName)));
    EXPECT_FALSE(QFile::exists(folder.sidecarURL(baseName)));
    EXPECT_TRUE(readFile(folder.root + u'/' + aside) == large) << "the sidecar as it was";
}

// A recorder started again while the disk is still full: the repair of a
// recording an earlier run left unfinished waits for room and says so, and
// once there is room, while the recorder runs, it converts the .mov and
// gives the sidecar its end. Before, nothing was said and nothing happened
// until the next start.
TEST_F(AppModelTest, RepairOnAFullDiskIsDoneOnceThereIsRoom)
{
    realRemux = true;
    const QString made = home.path(QStringLiteral("made.mov"));
    ASSERT_TRUE(makeCaptureLikeMovie(made, 6));
    const auto disk = mountSmallDisk(folder, 8 * 1024 * 1024);
    if (disk->unavailable())
        GTEST_SKIP() << disk->unavailable()->toStdString();
    const QString baseName = QStringLiteral("2024-05-13_0900");
    writeInterrupted(folder, baseName, QDateTime(QDate(2024, 5, 13), QTime(9, 0)));
    ASSERT_TRUE(QFile::copy(made, folder.movURL(baseName)));
    const QString filler = folder.root + QStringLiteral("/.filler");
    ASSERT_TRUE(fillDisk(filler));

    AppModel &m = model();
    m.startPolling();
    bool repaired = false;
    m.repairInterruptedRecordings([&] { repaired = true; });
    ASSERT_TRUE(waitFor([&] { return repaired; }, generousWaitMs));
    const QList<std::pair<QString, QString>> waiting{
        {QStringLiteral("Kestova Recorder"),
         QStringLiteral("The interrupted recording 2024-05-13_0900 was kept as 2024-05-13_0900.mov until there is "
                        "room for its .mp4.")}};
    EXPECT_EQ(notes->posts, waiting);
    EXPECT_FALSE(readSidecar(folder.sidecarURL(baseName)).endedAt.has_value());
    EXPECT_TRUE(QFile::exists(folder.movURL(baseName)));

    ASSERT_TRUE(QFile::remove(filler));
    ASSERT_TRUE(
        waitFor([&] { return !QFile::exists(folder.movURL(baseName)) && notes->posts.size() == 2; }, generousWaitMs));
    m.stopPolling();
    EXPECT_EQ(notes->posts.constLast().second,
              QStringLiteral("Recovered 1 interrupted recording(s). Kept 6 s of 2024-05-13_0900."));
    const Sidecar repairedSidecar = readSidecar(folder.sidecarURL(baseName));
    ASSERT_TRUE(repairedSidecar.endedAt.has_value());
    EXPECT_TRUE(repairedSidecar.interrupted);
    EXPECT_NEAR(double(repairedSidecar.startedAt.secsTo(*repairedSidecar.endedAt)), 6.0, 1.0);
    const auto media = readMedia(folder.mp4URL(baseName));
    ASSERT_TRUE(media);
    EXPECT_NEAR(media->durationSeconds, 6.0, 0.2);
}

// A recording an earlier run ended while its .mov waited for room (the
// recorder quit meanwhile) is converted once there is room after a start.
TEST_F(AppModelTest, ConversionThatWaitedForRoomIsTakenUpAtStart)
{
    freeBytes = 0;
    const QString baseName = QStringLiteral("2024-05-13_0900");
    const Sidecar waiting = writeWaitingForRoom(folder, baseName);
    writeFile(folder.movURL(baseName), FakeEngine::wholeMovie);

    AppModel &m = model();
    m.startPolling();
    bool repaired = false;
    m.repairInterruptedRecordings([&] { repaired = true; });
    ASSERT_TRUE(waitFor([&] { return repaired; }));
    waitForJobs();
    EXPECT_TRUE(QFile::exists(folder.movURL(baseName))) << "no room yet";

    freeBytes = 1'200'000'000;
    // The .mov goes within the job that converts it.
    ASSERT_TRUE(waitFor([&] { return !QFile::exists(folder.movURL(baseName)) && m.jobsIdle(); }));
    m.stopPolling();
    EXPECT_EQ(readFile(folder.mp4URL(baseName)), FakeEngine::wholeMovie);
    const Sidecar converted = readSidecar(sidecarPath(baseName));
    EXPECT_EQ(converted.notes, (QStringList{waitingForRoomNote, convertedWithRoomNote}));
    EXPECT_EQ(converted.endedAt, waiting.endedAt);
    EXPECT_TRUE(notes->posts.isEmpty()) << "nothing new to tell";
}

// A camera that fails on a disk with less room than a call needs to begin,
// but room for it to go on: a device's failure, not a full disk. The call
// goes on at once as the recovery rule says (a camera that delivers
// nothing is set aside at once, one that froze only at its second
// failure), and nothing speaks of the disk. Before, either failure counted
// as a full disk: the call waited, sound and all, for a gigabyte free.
struct NearlyFullCase
{
    const char *name;
    RecorderError error;
    QString nextCamera;
};

void PrintTo(const NearlyFullCase &c, std::ostream *os)
{
    *os << c.name;
}

class CameraFailureOnANearlyFullDisk : public AppModelTest, public ::testing::WithParamInterface<NearlyFullCase>
{
};

TEST_P(CameraFailureOnANearlyFullDisk, IsACameraFailure)
{
    freeBytes = 1'500'000'000;
    AppModel &m = model();
    startZoomCall();
    const QString broken = *m.currentBaseName();
    freeBytes = 900'000'000;

    const qsizetype postsBefore = notes->posts.size();
    engine->fail(GetParam().error);
    waitForJobs();

    ASSERT_EQ(m.currentBaseName(), broken + QStringLiteral("-2")) << m.statusLine().toStdString();
    EXPECT_EQ(engine->startedCameras.constLast(), GetParam().nextCamera);
    EXPECT_EQ(m.writing().pausedAfter, std::nullopt);
    EXPECT_TRUE(m.statusLine().startsWith(QStringLiteral("Recording 00:00 \u2014 Zoom")))
        << m.statusLine().toStdString();
    ASSERT_TRUE(m.captureWarning().has_value());
    EXPECT_TRUE(m.captureWarning()->startsWith(QStringLiteral("Capture problem at ")));
    for (const auto &[title, body] : notes->posts.mid(postsBefore))
        EXPECT_FALSE(body.contains(QStringLiteral("GB free")) || body.contains(QStringLiteral("disk")))
            << body.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, CameraFailureOnANearlyFullDisk,
    ::testing::Values(NearlyFullCase{"NoFrames", RecorderError::noFramesReceived(),
                                     QStringLiteral("Stand-in Camera (freezes)")},
                      NearlyFullCase{"Frozen", RecorderError::stalled(10), QStringLiteral("Stand-in Camera")}),
    [](const ::testing::TestParamInfo<NearlyFullCase> &info) { return std::string(info.param.name); });

// Failures for want of room that the call waited for room after use up
// none of the restarts a call may have: none was a restart loop. Before,
// the twenty-first ended the call's recording.
TEST_F(AppModelTest, TwentyFirstWaitForRoomStillRecords)
{
    freeBytes = 1'500'000'000;
    AppModel &m = model();
    startZoomCall();
    for (int failure = 1; failure <= 21; ++failure) {
        freeBytes = 0;
        engine->failForWantOfRoom();
        ASSERT_TRUE(waitFor([&] { return m.jobsIdle() && m.writing().pausedAfter.has_value(); }))
            << "failure " << failure;
        freeBytes = 1'200'000'000;
        // Polling begins with a poll, which finds the room.
        m.startPolling();
        ASSERT_TRUE(waitFor([&] { return m.jobsIdle() && m.currentBaseName().has_value(); })) << "failure " << failure;
        m.stopPolling();
    }
    EXPECT_TRUE(m.sessionState().isRecording());
    EXPECT_EQ(engine->startedCameras.size(), 22);
    EXPECT_EQ(engine->startedCameras.constLast(), QStringLiteral("Stand-in Camera")) << "nothing set aside";
}

// Room that comes back during a paused call goes to the call first, then
// to the call's own parts; an older recording waiting for its conversion
// only gets room to spare beyond what the call needs. Before, the older
// conversion went first, and took the room the call was waiting for.
TEST_F(AppModelTest, RoomThatComesBackGoesToTheCallBeforeOlderWork)
{
    const QString older = QStringLiteral("2024-05-13_0900");
    writeWaitingForRoom(folder, older);
    writeFile(folder.movURL(older), FakeEngine::wholeMovie);
    freeBytes = 0;
    AppModel &m = model();
    bool repaired = false;
    m.repairInterruptedRecordings([&] { repaired = true; });
    ASSERT_TRUE(waitFor([&] { return repaired; }));

    freeBytes = 1'500'000'000;
    startZoomCall();
    const QString first = *m.currentBaseName();
    freeBytes = 0;
    engine->failForWantOfRoom();
    ASSERT_TRUE(waitFor([&] { return m.jobsIdle() && m.writing().pausedAfter == first; }));
    m.startPolling();

    // Room for the call to go on and a little to spare, not enough beside
    // it for the older copy.
    freeBytes = DiskSpacePolicy::continueThresholdBytes + 500'000;
    const QString second = first + QStringLiteral("-2");
    ASSERT_TRUE(waitFor([&] {
        return m.jobsIdle() && m.currentBaseName() == second && remuxedSoFar() == QStringList{first};
    })) << remuxedSoFar().join(u' ').toStdString();
    EXPECT_FALSE(QFile::exists(folder.movURL(first)));
    EXPECT_TRUE(QFile::exists(folder.movURL(older)));

    // Room to spare: the older recording is converted beside the call.
    freeBytes = 2'000'000'000;
    ASSERT_TRUE(waitFor([&] { return m.jobsIdle() && !QFile::exists(folder.movURL(older)); }));
    m.stopPolling();
    EXPECT_EQ(remuxedSoFar(), (QStringList{first, older}));
    EXPECT_EQ(m.currentBaseName(), second);
    EXPECT_EQ(readSidecar(sidecarPath(older)).notes, (QStringList{waitingForRoomNote, convertedWithRoomNote}));
}

// The repair of a call a full disk cut off inside its last fragment, whose
// tracks' fragments do not end together: the copy ends where the file
// stops holding both whole, and that is what it is measured against. One
// .mp4 stays and the .mov goes. Before, the copy was measured against the
// longer track's whole fragments and rejected, and the folder kept both.
TEST_F(AppModelTest, RepairOfACallCutByAFullDiskKeepsOneMp4)
{
    realRemux = true;
    const QString baseName = QStringLiteral("2026-12-18_1015");
    ASSERT_TRUE(QDir().mkpath(folder.root));
    for (const QString &file : {baseName + QStringLiteral(".mov"), baseName + QStringLiteral(".json")})
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(KESTOVA_TEST_DATA "/cut-by-full-disk/") + file, folder.root + u'/' + file));

    bool repaired = false;
    model().repairInterruptedRecordings([&] { repaired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return repaired; }, generousWaitMs));

    QStringList files = QDir(folder.root).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{baseName + QStringLiteral(".json"), baseName + QStringLiteral(".mp4")}));
    const Sidecar sidecar = readSidecar(sidecarPath(baseName));
    EXPECT_EQ(sidecar.notes,
              QStringList{QStringLiteral("Recording was interrupted; the .mov was remuxed to .mp4 on next launch.")});
    ASSERT_FALSE(notes->posts.isEmpty());
    EXPECT_EQ(notes->posts.constLast().second,
              QStringLiteral("Recovered 1 interrupted recording(s). Kept 15 s of ") + baseName + u'.');
    EXPECT_EQ(decodingErrors(folder.mp4URL(baseName)), QString());
}

// What `kestova` is told while the repair converts an interrupted recording:
// that recording is being written. Before, a call started long before read
// as finished while it was converted.
TEST_F(AppModelTest, InterruptedRecordingIsWrittenWhileTheRepairConvertsIt)
{
    const QString baseName = QStringLiteral("2024-05-13_0900");
    writeInterrupted(folder, baseName, QDateTime(QDate(2024, 5, 13), QTime(9, 0)));
    writeFile(folder.movURL(baseName), QByteArrayLiteral("fragments"));
    AppModel &m = model();

    std::unique_lock<std::mutex> held(remuxGate);
    bool repaired = false;
    m.repairInterruptedRecordings([&] { repaired = true; });
    ASSERT_TRUE(waitFor([&] { return !remuxedSoFar().isEmpty(); }));
    EXPECT_EQ(m.writing().baseNames, QStringList{baseName});
    held.unlock();
    ASSERT_TRUE(waitFor([&] { return repaired; }));
    EXPECT_EQ(m.writing().baseNames, QStringList());
    EXPECT_TRUE(readSidecar(sidecarPath(baseName)).endedAt.has_value());
}

// A disk with free bytes but no free inode: a waiting conversion fails with
// "No space left on device" although the free space says it fits. It is
// tried again later each time and said once; once the disk takes files
// again it is done. Before, it was tried on every poll (every 2 s) for as
// long as the recorder ran, and nothing was said.
TEST_F(AppModelTest, RetryOnADiskWithoutInodesBacksOffAndIsSaidOnce)
{
    realRemux = true;
    const QString made = home.path(QStringLiteral("made.mov"));
    ASSERT_TRUE(makeCaptureLikeMovie(made, 6));
    const auto disk = mountSmallDisk(folder, 64 * 1024 * 1024, 16);
    if (disk->unavailable())
        GTEST_SKIP() << disk->unavailable()->toStdString();
    const QString baseName = QStringLiteral("2024-05-13_0900");
    writeWaitingForRoom(folder, baseName);
    ASSERT_TRUE(QFile::copy(made, folder.movURL(baseName)));
    // Every inode taken.
    QStringList fillers;
    for (int index = 0;; ++index) {
        QFile filler(folder.root + QStringLiteral("/.filler-%1").arg(index));
        if (!filler.open(QIODevice::WriteOnly))
            break;
        fillers.append(filler.fileName());
    }
    ASSERT_FALSE(fillers.isEmpty());

    AppModel &m = model();
    m.startPolling();
    m.repairInterruptedRecordings();
    const auto tries = [&] { return remuxedSoFar().size(); };
    const QString said = QStringLiteral("There is free space on the disk, but nothing more could be written to it. "
                                        "Recordings that wait for room are tried again, less often each time.");
    const auto timesSaid = [&] {
        return std::count_if(notes->posts.cbegin(), notes->posts.cend(),
                             [&](const auto &post) { return post.second == said; });
    };
    ASSERT_TRUE(waitFor([&] { return tries() == 1 && m.jobsIdle(); }));
    EXPECT_EQ(timesSaid(), 1);
    // Each wait is twice the one before: 4 s, then 8 s, then 16 s.
    for (const int waitSeconds : {4, 8, 16}) {
        const qsizetype before = tries();
        clock->advance(waitSeconds - 1);
        ASSERT_TRUE(waitForPolls(2));
        EXPECT_EQ(tries(), before) << "tried again before " << waitSeconds << " s";
        clock->advance(1);
        ASSERT_TRUE(waitFor([&] { return tries() == before + 1 && m.jobsIdle(); }));
    }
    EXPECT_EQ(timesSaid(), 1);
    EXPECT_TRUE(QFile::exists(folder.movURL(baseName)));

    for (const QString &filler : fillers)
        ASSERT_TRUE(QFile::remove(filler));
    clock->advance(32);
    ASSERT_TRUE(waitFor([&] { return !QFile::exists(folder.movURL(baseName)) && m.jobsIdle(); }));
    m.stopPolling();
    EXPECT_EQ(readSidecar(sidecarPath(baseName)).notes, (QStringList{waitingForRoomNote, convertedWithRoomNote}));
    EXPECT_EQ(timesSaid(), 1);
}

// MARK: begin and end paths

const CaptureDeviceInfo deskCamera{
    .uniqueID = QStringLiteral("cam:1"), .localizedName = QStringLiteral("Cam"), .isBuiltIn = true};
const CaptureDeviceInfo otherCamera{
    .uniqueID = QStringLiteral("cam:2"), .localizedName = QStringLiteral("Cam 2"), .isBuiltIn = false};
const CaptureDeviceInfo headset{
    .uniqueID = QStringLiteral("mic"), .localizedName = QStringLiteral("Mic"), .isBuiltIn = false};

// Two cameras and one microphone that all open.
DeviceDiscovery everyDevice()
{
    return DeviceDiscovery{.cameras = {deskCamera, otherCamera},
                           .cameraNodesRefused = false,
                           .soundServer = PulseSources::SoundServer::running,
                           .microphones = QList<CaptureDeviceInfo>{headset},
                           .defaultMicrophoneId = headset.uniqueID,
                           .refusedMicrophoneIDs = {}};
}

const QString firstPart = QStringLiteral("2024-05-14_1405");

struct BeginCase
{
    const char *name = "";
    // Before the call is seen; the devices start as everyDevice().
    std::function<void(AppModelTest &)> arrange = {};
    // After the call has been seen for 5 seconds and the jobs have run.
    std::function<void(AppModelTest &)> act = {};
    bool recording = false;
    // The newest sidecar's notes; none: no sidecar is written at all.
    std::optional<QStringList> notes = std::nullopt;
    bool ended = false;
    // The last notification; empty: none was posted.
    QString notice = {};
    // How the status line ends before `act`.
    QString statusEnd = {};
};

void PrintTo(const BeginCase &c, std::ostream *os)
{
    *os << c.name;
}

class BeginPaths : public AppModelTest, public ::testing::WithParamInterface<BeginCase>
{
};

// "Stop recording" from the menu.
void stopAndKeep(AppModelTest &t)
{
    t.model().callDetector().manualStop(t.clock->now());
    t.model().session().stopAndKeep();
}

TEST_P(BeginPaths, BeginAndEndTellTheUserAndWriteTheSidecar)
{
    const BeginCase &c = GetParam();
    discovery = everyDevice();
    if (c.arrange)
        c.arrange(*this);
    AppModel &m = model();
    seeZoomUserForFiveSeconds();
    waitForJobs();
    if (c.recording || c.act) {
        EXPECT_TRUE(m.statusLine().endsWith(c.statusEnd)) << m.statusLine().toStdString();
    }
    if (c.act) {
        c.act(*this);
        waitForJobs();
    }

    EXPECT_EQ(m.currentBaseName().has_value(), c.recording);
    EXPECT_EQ(m.sessionState().isRecording(), c.recording);
    EXPECT_EQ(notes->posts.isEmpty() ? QString() : notes->posts.constLast().second, c.notice);
    if (!c.notes) {
        const QStringList sidecars = QDir(folder.root).entryList({QStringLiteral("*.json")}, QDir::Files);
        EXPECT_TRUE(sidecars.isEmpty()) << sidecars.join(u' ').toStdString();
        return;
    }
    const Sidecar newest = readSidecar(sidecarPath(m.currentBaseName().value_or(firstPart)));
    EXPECT_EQ(newest.notes, *c.notes);
    EXPECT_EQ(newest.endedAt.has_value(), c.ended);
    for (const QString &note : newest.notes) {
        if (!QByteArray(c.name).contains("Denied")) {
            EXPECT_FALSE(note.contains(QStringLiteral("denied"))) << note.toStdString();
        }
    }
}

const QString cameraFix = *SetupChecklist::items({.camera = DeviceAccess::denied}).at(0).fix;
const QString microphoneFix = *SetupChecklist::items({.microphone = DeviceAccess::denied}).at(1).fix;

INSTANTIATE_TEST_SUITE_P(
    AppModel, BeginPaths,
    ::testing::Values(
        BeginCase{.name = "DiskRefuses",
                  .arrange = [](AppModelTest &t) { t.freeBytes = 500'000'000; },
                  .recording = false,
                  .notes = std::nullopt,
                  .notice = *DiskSpaceVerdict::refuse(500'000'000).message()},
        BeginCase{.name = "DiskWarns",
                  .arrange = [](AppModelTest &t) { t.freeBytes = 3'000'000'000; },
                  .recording = true,
                  .notes = QStringList(),
                  .notice = *DiskSpaceVerdict::warn(3'000'000'000).message(),
                  .statusEnd = QStringLiteral("Zoom \u2014 Cam / Mic")},
        BeginCase{.name = "MicrophoneDenied",
                  .arrange = [](AppModelTest &t) { t.discovery->refusedMicrophoneIDs = {headset.uniqueID}; },
                  .recording = false,
                  .notes = std::nullopt,
                  .notice = QStringLiteral("Microphone access is denied, so nothing could be recorded. ") +
                            microphoneFix},
        BeginCase{.name = "NoMicrophone",
                  .arrange = [](AppModelTest &t) { t.discovery->microphones = QList<CaptureDeviceInfo>(); },
                  .recording = true,
                  .notes = QStringList{QStringLiteral("No microphone was available; recorded without audio.")},
                  .notice = QStringLiteral("Recording with Cam / No microphone."),
                  .statusEnd = QStringLiteral("Cam / No microphone")},
        BeginCase{.name = "NoSoundServer",
                  .arrange =
                      [](AppModelTest &t) {
                          t.discovery->soundServer = PulseSources::SoundServer::notRunning;
                          t.discovery->microphones = QList<CaptureDeviceInfo>();
                      },
                  .recording = true,
                  .notes = QStringList{QStringLiteral("No microphone was available; recorded without audio.")},
                  .notice = QStringLiteral("Recording with Cam / No microphone."),
                  .statusEnd = QStringLiteral("Cam / No microphone")},
        BeginCase{.name = "NoCamera",
                  .arrange = [](AppModelTest &t) { t.discovery->cameras.clear(); },
                  .recording = true,
                  .notes = QStringList{QStringLiteral("No camera was available; recorded audio only.")},
                  .notice = QStringLiteral("Recording audio only, with no camera: Mic."),
                  .statusEnd = QStringLiteral("Zoom \u2014 No camera / Mic")},
        BeginCase{.name = "CameraDenied",
                  .arrange =
                      [](AppModelTest &t) {
                          t.discovery->cameras.clear();
                          t.discovery->cameraNodesRefused = true;
                      },
                  .recording = true,
                  .notes = QStringList{QStringLiteral("Camera access is denied; recorded audio only.")},
                  .notice = QStringLiteral("Recording audio only, with no camera: Mic. ") + cameraFix,
                  .statusEnd = QStringLiteral("No camera / Mic")},
        BeginCase{
            .name = "NothingCouldBeOpened",
            .arrange =
                [](AppModelTest &t) {
                    t.model();
                    t.engine->opensNothing = true;
                },
            .recording = false,
            .notes = QStringList{QStringLiteral("No camera or microphone could be opened; nothing was recorded.")},
            .ended = true,
            .notice = QStringLiteral("Could not open any camera or microphone. Nothing was recorded.")},
        BeginCase{.name = "PreferredCameraMissing",
                  .arrange = [](AppModelTest &t) { t.settings.setPreferredVideoDeviceID(QStringLiteral("cam:gone")); },
                  .recording = true,
                  .notes = QStringList{QStringLiteral("Preferred camera was unavailable; used Cam instead.")},
                  .notice = QStringLiteral("Recording with Cam / Mic."),
                  .statusEnd = QStringLiteral("Cam / Mic")},
        // A device the recorder set aside itself is there: the note says
        // what it did, not that it was unavailable.
        BeginCase{.name = "SystemDefaultCameraSetAsideWithoutFrames",
                  .act = [](AppModelTest &t) { t.engine->fail(RecorderError::noFramesReceived()); },
                  .recording = true,
                  .notes = QStringList{QStringLiteral("continues 2024-05-14_1405.mp4 after capture failure"),
                                       QStringLiteral("System default camera Cam delivered no frames and was set "
                                                      "aside for this call; used Cam 2 instead.")},
                  .notice = QStringLiteral("Recording with Cam 2 / Mic."),
                  .statusEnd = QStringLiteral("Cam / Mic")},
        BeginCase{.name = "PreferredCameraSetAsideAfterStalls",
                  .arrange = [](AppModelTest &t) { t.settings.setPreferredVideoDeviceID(otherCamera.uniqueID); },
                  .act =
                      [](AppModelTest &t) {
                          // The first stall goes on with the same camera, the second sets it aside.
                          t.engine->fail(RecorderError::stalled(10));
                          t.waitForJobs();
                          t.engine->fail(RecorderError::stalled(10));
                      },
                  .recording = true,
                  .notes = QStringList{QStringLiteral("continues 2024-05-14_1405-2.mp4 after capture failure"),
                                       QStringLiteral("Preferred camera Cam 2 stalled and was set aside for this "
                                                      "call; used Cam instead.")},
                  .notice = QStringLiteral("Recording with Cam / Mic."),
                  .statusEnd = QStringLiteral("Cam 2 / Mic")},
        BeginCase{.name = "SystemDefaultMicrophoneSetAsideWithoutSound",
                  .arrange =
                      [](AppModelTest &t) {
                          t.discovery->microphones->append(CaptureDeviceInfo{.uniqueID = QStringLiteral("mic:2"),
                                                                             .localizedName = QStringLiteral("Mic 2"),
                                                                             .isBuiltIn = false});
                      },
                  .act = [](AppModelTest &t) { t.engine->fail(RecorderError::noSoundReceived()); },
                  .recording = true,
                  .notes = QStringList{QStringLiteral("continues 2024-05-14_1405.mp4 after capture failure"),
                                       QStringLiteral("System default microphone Mic delivered no sound and was set "
                                                      "aside for this call; used Mic 2 instead.")},
                  .notice = QStringLiteral("Recording with Cam / Mic 2."),
                  .statusEnd = QStringLiteral("Cam / Mic")},
        BeginCase{.name = "KeepFailsWithTheMovie",
                  .act =
                      [](AppModelTest &t) {
                          QDir().mkpath(t.folder.mp4URL(firstPart)); // the copy cannot be written
                          stopAndKeep(t);
                      },
                  .recording = false,
                  .notes = QStringList{QStringLiteral("MP4 conversion failed (copy failed); kept the original "
                                                      "recording as 2024-05-14_1405.mov")},
                  .ended = true,
                  .notice = QStringLiteral("The MP4 conversion failed, so the recording was kept as "
                                           "2024-05-14_1405.mov."),
                  .statusEnd = QStringLiteral("Cam / Mic")},
        BeginCase{.name = "KeepFailsWithoutAMovie",
                  .act =
                      [](AppModelTest &t) {
                          QFile::remove(t.folder.movURL(firstPart));
                          QDir().mkpath(t.folder.mp4URL(firstPart));
                          stopAndKeep(t);
                      },
                  .recording = false,
                  .notes = QStringList{QStringLiteral("No video file was written; capture finished with: no error "
                                                      "reported")},
                  .ended = true,
                  .notice = QStringLiteral("The recording 2024-05-14_1405 was lost: no video file was written."),
                  .statusEnd = QStringLiteral("Cam / Mic")},
        BeginCase{.name = "FailureWithNoRecording",
                  .arrange = [](AppModelTest &t) { t.freeBytes = 0; },
                  .act = [](AppModelTest &t) { t.engine->fail(RecorderError::stalled(10)); },
                  .recording = false,
                  .notes = std::nullopt,
                  .notice = RecorderError::stalled(10).userMessage(),
                  .statusEnd = QStringLiteral("Not recording this call")}),
    [](const ::testing::TestParamInfo<BeginCase> &info) { return std::string(info.param.name); });

// A full disk says nothing of the camera: a call whose disk fills twice
// goes on with its one camera each time there is room, and no note or
// notice blames the camera. Before, the second fill set the camera aside and
// the rest of the call was sound only.
TEST_F(AppModelTest, ACallWhoseDiskFillsTwiceKeepsItsOneCamera)
{
    discovery = everyDevice();
    discovery->cameras = {deskCamera};
    freeBytes = 1'500'000'000;
    AppModel &m = model();
    startZoomCall();
    m.startPolling();
    QStringList parts{*m.currentBaseName()};
    for (int fill = 1; fill <= 2; ++fill) {
        freeBytes = 0;
        engine->failForWantOfRoom();
        ASSERT_TRUE(
            waitFor([&] { return m.jobsIdle() && m.statusLine().startsWith(QStringLiteral("Recording paused")); }));
        freeBytes = 1'200'000'000;
        ASSERT_TRUE(
            waitFor([&] { return m.jobsIdle() && m.currentBaseName() && !parts.contains(*m.currentBaseName()); }));
        parts.append(*m.currentBaseName());
    }
    m.stopPolling();

    EXPECT_EQ(engine->startedCameras, QStringList(3, deskCamera.localizedName));
    for (const QString &part : std::as_const(parts)) {
        const Sidecar sidecar = readSidecar(sidecarPath(part));
        EXPECT_EQ(sidecar.videoDevice, deskCamera.localizedName) << part.toStdString();
        EXPECT_FALSE(sidecar.fallbackUsed) << part.toStdString();
        for (const QString &note : sidecar.notes)
            EXPECT_FALSE(note.contains(QStringLiteral("camera"), Qt::CaseInsensitive)) << note.toStdString();
    }
    for (const auto &[title, body] : std::as_const(notes->posts))
        EXPECT_FALSE(body.contains(QStringLiteral("camera"), Qt::CaseInsensitive) ||
                     body.contains(deskCamera.localizedName))
            << body.toStdString();
    DiagnosticLog::shared().flush();
    const QString log = QString::fromUtf8(readFile(DiagnosticLog::shared().fileURL()));
    EXPECT_TRUE(log.contains(QStringLiteral("capture failure #2 in room zoom#1: Capture stopped: No space left on "
                                            "device file=") +
                             parts.at(1) +
                             QStringLiteral(" decision=RecoveryDecision(restart: true, blockCurrentCamera: false, "
                                            "audioOnly: false)")))
        << log.toStdString();
}

// Stopping a call's recording by hand, kept or discarded, leaves a call
// that is not being recorded for as long as it goes on.
TEST_F(AppModelTest, StoppedCallReadsNotRecordingWhileItGoesOn)
{
    AppModel &m = model();
    startZoomCall();
    m.callDetector().manualStop(clock->now());
    m.session().stopAndDiscard();
    waitForJobs();
    m.evaluateCalls(true);
    m.evaluateCalls(true);
    EXPECT_FALSE(m.sessionState().isRecording());
    EXPECT_EQ(m.statusLine(), QStringLiteral("Not recording this call"));

    mic->users.clear();
    m.evaluateCalls(true);
    clock->advance(20);
    m.evaluateCalls(true);
    EXPECT_EQ(m.statusLine(), QStringLiteral("Idle \u2014 watching for calls"));
}

TEST_F(AppModelTest, PollingStartsOnceAndStopsCleanly)
{
    AppModel &m = model();
    m.stopPolling();
    EXPECT_FALSE(m.isPolling());
    m.startPolling();
    m.startPolling();
    EXPECT_TRUE(m.isPolling());
    m.stopPolling();
    EXPECT_FALSE(m.isPolling());
}

TEST(AppModelTexts, ElapsedText)
{
    const std::pair<double, const char16_t *> cases[] = {
        {0, u"00:00"},
        {65.9, u"01:05"},
        {3725, u"62:05"},
        {-3, u"00:00"},
        {59.99, u"00:59"},
        {6000, u"100:00"},
        {std::nan(""), u"00:00"},
        {-std::numeric_limits<double>::infinity(), u"00:00"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(AppModel::elapsedText(seconds), QString::fromUtf16(text)) << seconds;
    EXPECT_FALSE(AppModel::elapsedText(std::numeric_limits<double>::infinity()).isEmpty());
}

TEST(AppModelTexts, StatusLine)
{
    const QString cam = QStringLiteral("Cam");
    const QString mic = QStringLiteral("Mic");
    const QString room = QStringLiteral("zoom#1");
    EXPECT_EQ(AppModel::statusLine(SessionState::armed(room), 3, cam, mic, QStringLiteral("Zoom"), true),
              QStringLiteral("Not recording this call"));
    EXPECT_EQ(AppModel::statusLine(SessionState::idle(), std::nullopt, cam, mic, std::nullopt, true),
              QStringLiteral("Call detected \u2014 record it? (see notification)"));
    EXPECT_EQ(AppModel::statusLine(SessionState::idle(), std::nullopt, cam, mic, std::nullopt, false),
              QStringLiteral("Idle \u2014 watching for calls"));
    EXPECT_EQ(AppModel::statusLine(SessionState::recording(room), 125, cam, mic, QStringLiteral("Zoom"), false),
              QStringLiteral("Recording 02:05 \u2014 Zoom \u2014 Cam / Mic"));
    EXPECT_EQ(AppModel::statusLine(SessionState::recording(room), std::nullopt, QStringLiteral("none"), mic,
                                   std::nullopt, false),
              QStringLiteral("Recording 00:00 \u2014 none / Mic"));
}

TEST(AppModelTexts, CallNameByKind)
{
    const CallSource meet{.app = QStringLiteral("Google Chrome"),
                          .bundleID = QStringLiteral("google-chrome"),
                          .kind = CallSource::Kind::browser,
                          .site = QStringLiteral("meet.google.com"),
                          .familyID = QStringLiteral("chrome")};
    CallSource tab = meet;
    tab.site.reset();
    const CallSource zoom{.app = QStringLiteral("zoom.us"),
                          .bundleID = QStringLiteral("zoom"),
                          .kind = CallSource::Kind::app,
                          .site = std::nullopt,
                          .familyID = QStringLiteral("zoom")};
    const CallSource other{.app = QStringLiteral("mumble"),
                           .bundleID = QStringLiteral("mumble"),
                           .kind = CallSource::Kind::other,
                           .site = std::nullopt,
                           .familyID = QStringLiteral("other")};
    EXPECT_EQ(AppModel::callName(meet), QStringLiteral("Google Chrome (meet.google.com)"));
    EXPECT_EQ(AppModel::callName(tab), QStringLiteral("Google Chrome"));
    EXPECT_EQ(AppModel::callName(zoom), QStringLiteral("Zoom")) << "the name users know, not the stored one";
    EXPECT_EQ(AppModel::callName(other), QStringLiteral("mumble"));
    EXPECT_EQ(AppModel::callName(CallSource::manual()), QStringLiteral("Manual recording"));
}

TEST(AppModelTexts, ByteCountUsesDecimalFileStyleWithAFullStop)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    const std::pair<qint64, const char16_t *> cases[] = {
        {0, u"Zero KB"},
        {1, u"1 byte"},
        {999, u"999 bytes"},
        {1000, u"1 KB"},
        {1499, u"1 KB"},
        {999'499, u"999 KB"},
        {999'999, u"1 MB"},
        {12'345'678, u"12.3 MB"},
        {12'000'000, u"12 MB"},
        {1'234'567'890, u"1.23 GB"},
        {2'000'000'000'000, u"2 TB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(AppModel::byteCountText(bytes), QString::fromUtf16(text)) << bytes;
    QLocale::setDefault(previous);
}

TEST(AppModelTexts, CameraFallbackNotes)
{
    const QString r = QStringLiteral("Front");
    const QString u = QStringLiteral("USB");
    EXPECT_EQ(AppModel::cameraFallbackNote(r, std::nullopt, false),
              QStringLiteral("Camera Front refused to open; recorded audio only."));
    EXPECT_EQ(AppModel::cameraFallbackNote(std::nullopt, u, false),
              QStringLiteral("No camera was resolved; recorded with USB."));
    EXPECT_EQ(AppModel::cameraFallbackNote(std::nullopt, std::nullopt, true),
              QStringLiteral("Camera access is denied; recorded audio only."));
    EXPECT_EQ(AppModel::cameraFallbackNote(std::nullopt, std::nullopt, false),
              QStringLiteral("No camera was available; recorded audio only."));
    EXPECT_EQ(AppModel::unavailableDeviceNote(QStringLiteral("camera"), false, u),
              QStringLiteral("System default camera was unavailable; used USB instead."));
}

TEST(AppModelTexts, FailureKinds)
{
    EXPECT_EQ(AppModel::failureKind(RecorderError::stalled(10)), CaptureFailureKind::writingStopped);
    EXPECT_EQ(AppModel::failureKind(RecorderError::noFramesReceived()), CaptureFailureKind::deviceDead);
    EXPECT_EQ(AppModel::failureKind(RecorderError::remuxFailed(QString())), CaptureFailureKind::fatal);
    EXPECT_EQ(AppModel::failureKind(RecorderError::noInputsAvailable()), CaptureFailureKind::fatal);
}

// Whole calls with the real FFmpeg engine and remux on the stand-in devices.
class AppModelLiveCapture : public ::testing::Test
{
protected:
    AppModelLiveCapture()
    {
        qputenv("KESTOVA_STANDIN_DEVICES", "1");
        folder.root = home.videos() + QStringLiteral("/Kestova");
    }
    ~AppModelLiveCapture() override { qunsetenv("KESTOVA_STANDIN_DEVICES"); }

    AppModel &model()
    {
        if (!m_model) {
            auto micOwned = std::make_unique<FakeMicrophoneUsers>();
            mic = micOwned.get();
            AppModel::Services services;
            services.microphoneUsers = std::move(micOwned);
            auto notesOwned = std::make_unique<FakeNotifications>();
            notes = notesOwned.get();
            services.notifications = std::move(notesOwned);
            services.fileSystem = fileSystem;
            if (discovery)
                services.discoverDevices = [found = *discovery] { return found; };
            services.permissionProbes = PermissionProbes{.camera = [] { return DeviceAccess::granted; },
                                                         .microphone = [] { return DeviceAccess::granted; },
                                                         .windowTitles = [] { return false; }};
            services.launchAtLoginExecutable = home.path(QStringLiteral("kestova-recorder"));
            m_model = std::make_unique<AppModel>(folder, &settings, clock, std::move(services));
        }
        return *m_model;
    }

    // Zoom on the microphone long enough; the base name of the recording.
    QString startCall()
    {
        AppModel &m = model();
        mic->users = {MicUser{.bundleID = QStringLiteral("us.zoom.Zoom"), .pid = 4242, .windowTitles = std::nullopt}};
        m.evaluateCalls(true);
        clock->advance(5);
        m.evaluateCalls(true);
        EXPECT_TRUE(m.sessionState().isRecording());
        EXPECT_TRUE(waitFor([&] { return m.jobsIdle() && m.currentBaseName().has_value(); }, 30000));
        return m.currentBaseName().value_or(QString());
    }

    void endCall()
    {
        AppModel &m = model();
        mic->users.clear();
        m.evaluateCalls(true);
        clock->advance(20);
        m.evaluateCalls(true);
        ASSERT_TRUE(waitFor([&] { return m.jobsIdle() && !m.currentBaseName().has_value(); }, 60000));
    }

    TempHome home;
    RecordingsFolder folder;
    Settings settings{UserDefaults(home.path(QStringLiteral("defaults.ini")))};
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // None: the local disk as it is.
    std::shared_ptr<const FileSystemAccess> fileSystem;
    // Devices as the catalogue finds them; none: every stand-in.
    std::optional<DeviceDiscovery> discovery;
    FakeMicrophoneUsers *mic = nullptr;
    FakeNotifications *notes = nullptr;

private:
    std::unique_ptr<AppModel> m_model;
};

TEST_F(AppModelLiveCapture, ZoomCallIsRecordedFromTheStandInDevicesAndKeptAsMp4)
{
    const QString baseName = startCall();
    EXPECT_EQ(baseName, QStringLiteral("2024-05-14_1405"));

    // Let the devices deliver until the first fragment (a few real seconds)
    // is in the movie, which is then far larger than its header.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(folder.movURL(baseName)).size() > 100 * 1024; }, 60000));
    endCall();

    EXPECT_FALSE(QFile::exists(folder.movURL(baseName)));
    const auto media = readMedia(folder.mp4URL(baseName));
    ASSERT_TRUE(media);
    EXPECT_GE(media->durationSeconds, 2.0);
    EXPECT_FALSE(media->videoCodec.isEmpty());
    const Sidecar sidecar = readSidecar(folder.sidecarURL(baseName));
    EXPECT_EQ(sidecar.endedAt, clock->now());
    EXPECT_EQ(sidecar.callName, QStringLiteral("Zoom \u00b7 Tue 14:05"));
    EXPECT_EQ(sidecar.videoDevice, QStringLiteral("Stand-in Camera"));
}

// A camera that hangs two seconds in is reported as a stall about 12 s in.
// The writer still holds the sound of those seconds then: the broken part
// is converted only once it has finished the file, so the .mp4 holds all of
// it and no false note is written.
TEST_F(AppModelLiveCapture, PartBrokenByAStallIsConvertedWhole)
{
    settings.setPreferredVideoDeviceID(QStringLiteral("standin:camera-frozen"));
    const QString first = startCall();
    ASSERT_TRUE(waitFor([&] { return model().currentBaseName() == first + QStringLiteral("-2"); }, 60000));
    endCall();

    EXPECT_FALSE(QFile::exists(folder.movURL(first)));
    const auto media = readMedia(folder.mp4URL(first));
    ASSERT_TRUE(media);
    EXPECT_GE(media->durationSeconds, 10.0);
    const Sidecar broken = readSidecar(folder.sidecarURL(first));
    EXPECT_TRUE(broken.endedAt.has_value());
    ASSERT_FALSE(broken.notes.isEmpty());
    EXPECT_TRUE(broken.notes.constLast().startsWith(QStringLiteral("capture failed at ")))
        << broken.notes.join(u'|').toStdString();

    // What the remux read from the finished .mov is what the .mp4 holds.
    DiagnosticLog::shared().flush();
    const QString log = QString::fromUtf8(readFile(DiagnosticLog::shared().fileURL()));
    const QRegularExpression done(QStringLiteral(" remux done: ") + first + QStringLiteral("\\.mov ([0-9.]+)s -> ") +
                                  first + QStringLiteral("\\.mp4 ([0-9.]+)s "));
    const QRegularExpressionMatch match = done.match(log);
    ASSERT_TRUE(match.hasMatch()) << log.toStdString();
    EXPECT_NEAR(match.captured(1).toDouble(), match.captured(2).toDouble(), 1.0 / 30);
    EXPECT_NEAR(match.captured(2).toDouble(), media->durationSeconds, 1.0 / 30);
}

// A camera read by a machine far too busy to keep its pace: its frames pile
// up in the muxer behind the sound, and nothing past the file's header is
// written while the media handed over still grows. That is a stall like any
// other: the call goes on in a new part, the camera is given up at the second
// failure, and the part after that writes fragments again.
TEST_F(AppModelLiveCapture, PartsThatWriteNothingAreToldAndTheCallGoesOn)
{
    settings.setPreferredVideoDeviceID(QStringLiteral("standin:camera-falls-behind"));
    const QString first = startCall();
    const QString second = first + QStringLiteral("-2");
    const QString third = first + QStringLiteral("-3");
    const auto log = [] {
        DiagnosticLog::shared().flush();
        return QString::fromUtf8(readFile(DiagnosticLog::shared().fileURL()));
    };
    ASSERT_TRUE(waitFor([&] { return model().currentBaseName() == third; }, 150000)) << log().toStdString();
    // A whole fragment of the next camera's pictures, far past a header.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(folder.movURL(third)).size() > 100'000; }, 60000))
        << log().toStdString();
    endCall();

    const QString text = log();
    for (const QString &part : {first, second}) {
        EXPECT_TRUE(text.contains(QStringLiteral(" stall: ") + part + QStringLiteral(".mov recorded=0.0s size=")))
            << text.toStdString();
        const Sidecar sidecar = readSidecar(folder.sidecarURL(part));
        EXPECT_TRUE(sidecar.endedAt.has_value());
        EXPECT_TRUE(std::any_of(sidecar.notes.cbegin(), sidecar.notes.cend(), [](const QString &note) {
            return note.startsWith(QStringLiteral("capture failed at ")) &&
                   note.contains(QStringLiteral(": Nothing was written for 10 s.; continued in "));
        })) << sidecar.notes.join(u'|').toStdString();
    }
    const Sidecar continued = readSidecar(folder.sidecarURL(third));
    EXPECT_EQ(continued.videoDevice, QStringLiteral("Stand-in Camera"));
    EXPECT_TRUE(continued.notes.contains(QStringLiteral("Preferred camera Stand-in Camera (falls behind) stalled and "
                                                        "was set aside for this call; used Stand-in Camera instead.")))
        << continued.notes.join(u'|').toStdString();
    const auto media = readMedia(folder.mp4URL(third));
    ASSERT_TRUE(media);
    EXPECT_EQ(media->videoCodec, u"h264");
    EXPECT_GE(media->durationSeconds, 5.0);
}

// The recordings folder on a small disk that reports a gigabyte more free
// space than it has while it has a few megabytes, so that the disk-space
// policy lets a call begin on it; full, it reports what it has.
class GigabyteMoreDisk final : public FileSystemAccess
{
public:
    std::optional<qint64> availableBytes(const QString &path) const override
    {
        const std::optional<qint64> bytes = FileSystemAccess::availableBytes(path);
        if (bytes && *bytes >= 8'000'000)
            return *bytes + 1'000'000'000;
        return bytes;
    }
};

// A disk that fills up during a call and is given its room back, twice, on
// a machine with one camera: what was recorded before each fill is one .mp4
// of every whole fragment, the call goes on in a new part once there is room,
// every part ends with its end in its sidecar and has its picture, and
// nothing is left twice. A full disk says nothing of the camera: no note or
// notice blames it. Before, the part before stayed a .mov cut off inside a
// fragment that opened nowhere, its sidecar kept no end, and nothing more
// was recorded; later, the second fill set the camera aside and the rest of
// the call was sound only.
TEST_F(AppModelLiveCapture, DiskThatFillsAndFreesTwiceDuringACall)
{
    const QList<CaptureDeviceInfo> cameras = StandInDevices::cameras();
    const auto camera = std::find_if(cameras.cbegin(), cameras.cend(), [](const CaptureDeviceInfo &device) {
        return device.localizedName == u"Stand-in Camera";
    });
    ASSERT_NE(camera, cameras.cend());
    const CaptureDeviceInfo microphone = StandInDevices::microphones().constFirst();
    discovery = DeviceDiscovery{.cameras = {*camera},
                                .cameraNodesRefused = false,
                                .soundServer = PulseSources::SoundServer::running,
                                .microphones = QList<CaptureDeviceInfo>{microphone},
                                .defaultMicrophoneId = microphone.uniqueID,
                                .refusedMicrophoneIDs = {}};
    const auto disk = mountSmallDisk(folder, 48 * 1024 * 1024);
    if (disk->unavailable())
        GTEST_SKIP() << disk->unavailable()->toStdString();
    fileSystem = std::make_shared<const GigabyteMoreDisk>();

    const QString first = startCall();
    ASSERT_FALSE(first.isEmpty());
    AppModel &m = model();
    m.startPolling();
    const QString filler = folder.root + QStringLiteral("/.filler");
    const QStringList parts{first, first + QStringLiteral("-2"), first + QStringLiteral("-3")};
    for (int fill = 0; fill < 2; ++fill) {
        const QString part = parts.at(fill);
        ASSERT_TRUE(waitForRecorded(folder.root, 10.0 - 5 * fill, [&] { return m.currentBaseName() != part; }));
        ASSERT_TRUE(fillDisk(filler));

        // The capture breaks off at its next fragment; the call waits for room.
        ASSERT_TRUE(waitFor([&] { return m.jobsIdle() && !m.currentBaseName(); }, 60000));
        EXPECT_TRUE(m.sessionState().isRecording());
        EXPECT_EQ(m.statusLine(), QStringLiteral("Recording paused \u2014 waiting for free disk space"));
        EXPECT_TRUE(readMedia(folder.movURL(part))) << "the .mov opens while it waits for room";

        ASSERT_TRUE(QFile::remove(filler));
        const QString next = parts.at(fill + 1);
        ASSERT_TRUE(waitFor([&] { return m.jobsIdle() && m.currentBaseName() == next; }, 60000))
            << m.statusLine().toStdString();
    }
    ASSERT_TRUE(waitForRecorded(folder.root, 5.0, [&] { return m.currentBaseName() != parts.constLast(); }));
    endCall();

    QStringList files = QDir(folder.root).entryList(QDir::Files);
    files.sort();
    QStringList expected;
    for (const QString &part : parts)
        expected << part + QStringLiteral(".json") << part + QStringLiteral(".mp4");
    expected.sort();
    EXPECT_EQ(files, expected);
    for (qsizetype index = 0; index < parts.size(); ++index) {
        const QString &part = parts.at(index);
        const auto media = readMedia(folder.mp4URL(part));
        ASSERT_TRUE(media) << part.toStdString();
        EXPECT_GE(media->durationSeconds, (index == 0 ? 10.0 : 5.0) - 0.1) << part.toStdString();
        EXPECT_EQ(media->videoCodec, u"h264") << part.toStdString() << " has its picture";
        const Sidecar sidecar = readSidecar(folder.sidecarURL(part));
        EXPECT_TRUE(sidecar.endedAt.has_value());
        EXPECT_EQ(sidecar.videoDevice, camera->localizedName);
        if (index > 0) {
            ASSERT_FALSE(sidecar.notes.isEmpty());
            EXPECT_EQ(sidecar.notes.constFirst(), QStringLiteral("continues ") + parts.at(index - 1) +
                                                      QStringLiteral(".mp4 after capture failure"));
        }
        for (const QString &note : sidecar.notes)
            EXPECT_FALSE(note.contains(QStringLiteral("camera"), Qt::CaseInsensitive)) << note.toStdString();
    }

    QStringList told;
    for (const auto &[title, body] : std::as_const(notes->posts))
        told.append(body);
    EXPECT_TRUE(told.contains(QStringLiteral("Capture stopped: No space left on device. Only 0.0 GB free \u2014 "
                                             "recording goes on in a new file once there is room.")))
        << told.join(u'\n').toStdString();
    for (const QString &part : parts.mid(1))
        EXPECT_TRUE(
            told.contains(QStringLiteral("There is room on the disk again: recording goes on in ") + part + u'.'))
            << told.join(u'\n').toStdString();
    for (const QString &body : std::as_const(told))
        EXPECT_FALSE(body.contains(QStringLiteral("camera"), Qt::CaseInsensitive)) << body.toStdString();
}

} // namespace
