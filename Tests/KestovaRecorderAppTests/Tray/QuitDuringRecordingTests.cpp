// Quit and termination during a recording, with the real capture engine:
// the recording is stopped and kept before the program ends.

#include "Tray/KestovaRecorderApp.h"

#include "Platform/DiagnosticLog.h"
#include "SidecarStore.h"
#include "Tray/AppDelegate.h"

#include "ChildProcess.h"
#include "MediaFiles.h"
#include "PrivateSessionBus.h"
#include "QtPrinters.h"
#include "ShellFixture.h"
#include "SoundServer.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// What a kept recording must look like: one .mp4 of at least `seconds`,
// its sidecar finished, no .mov left.
void expectKept(const QString &folder, double seconds)
{
    const QStringList movies = QDir(folder).entryList({QStringLiteral("*.mov")}, QDir::Files);
    EXPECT_TRUE(movies.isEmpty()) << movies.join(u' ').toStdString();
    const QStringList sidecars = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files);
    ASSERT_EQ(sidecars.size(), 1) << sidecars.join(u' ').toStdString();
    const QString baseName = sidecars.constFirst().chopped(5);
    const auto sidecar = SidecarStore::read(folder + u'/' + sidecars.constFirst());
    ASSERT_TRUE(std::holds_alternative<Sidecar>(sidecar));
    EXPECT_TRUE(std::get<Sidecar>(sidecar).endedAt.has_value());
    const auto media = readMedia(folder + u'/' + baseName + QStringLiteral(".mp4"));
    ASSERT_TRUE(media);
    EXPECT_GE(media->durationSeconds, seconds);
}

// The recording in `folder`: its one .mov, if there is one yet.
QString movieIn(const QString &folder)
{
    const QStringList movies = QDir(folder).entryList({QStringLiteral("*.mov")}, QDir::Files);
    return movies.size() == 1 ? folder + u'/' + movies.constFirst() : QString();
}

// How much `movie` holds so far, read as the capture writes it, one whole
// fragment at a time; -1 when it can't be read yet.
double recordedSeconds(const QString &movie)
{
    // Read while it grows, a picture stream may not yet say its format:
    // libav's warnings about that are no news here.
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET);
    const auto media = readMedia(movie);
    av_log_set_level(level);
    return media ? media->durationSeconds : -1;
}

// Waits until the recording in `folder` holds `seconds` or `ended` says
// there is no more to wait for. The movie is read again only when it has
// grown (a fragment written), so a slow machine only makes the wait longer.
bool waitForRecorded(const QString &folder, double seconds, const std::function<bool()> &ended)
{
    qint64 readAtSize = -1;
    return waitFor(
        [&] {
            if (ended())
                return true;
            const QString movie = movieIn(folder);
            const qint64 size = movie.isEmpty() ? -1 : QFileInfo(movie).size();
            if (size <= 0 || size == readAtSize)
                return false;
            readAtSize = size;
            return recordedSeconds(movie) >= seconds;
        },
        120000);
}

class QuitFromTheTray : public ::testing::Test, protected ShellFixture
{
};

} // namespace

TEST_F(QuitFromTheTray, StopsAndKeepsTheRecordingThenEnds)
{
    cameraAllowed = false; // sound only: light work on a loaded machine
    KestovaRecorderApp tray(makeDelegate(true));
    AppModel &model = tray.delegate().model();
    tray.content().perform(MenuAction{.kind = MenuAction::Kind::recordNow, .argument = std::nullopt});
    ASSERT_TRUE(waitFor([&] { return model.jobsIdle() && model.currentBaseName().has_value(); }, 30000));
    ASSERT_TRUE(waitForRecorded(folder(), 11.0, [&] { return !model.currentBaseName().has_value(); }));
    ASSERT_TRUE(model.currentBaseName().has_value());

    // The menu's Quit, inside a running event loop as in the program.
    QTimer::singleShot(0, &tray, [&] {
        tray.content().perform(MenuAction{.kind = MenuAction::Kind::quit, .argument = std::nullopt});
    });
    QTimer::singleShot(60000, &tray, [] { QCoreApplication::exit(99); });
    const int status = QApplication::exec();

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(model.isPolling());
    expectKept(folder(), 11.0);
}

// The real program on a private session: a process named "zoom" records
// from the sound server, the recorder records the call, and a termination
// signal once 11 s are recorded ends the program only after the recording
// is kept.
class TerminatedProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!SoundServer::installed())
            GTEST_SKIP() << "pulseaudio is not installed";
        ASSERT_FALSE(m_session.address().isEmpty());
        ASSERT_TRUE(m_sound.start(m_home.path(QString()))) << m_sound.errors().constData();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session.address());
        environment.insert(QStringLiteral("PULSE_SERVER"), m_sound.address());
        environment.insert(QStringLiteral("KESTOVA_STANDIN_DEVICES"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    // A call application as the sound server sees it: a program named
    // "zoom" that records.
    bool startCall(ChildProcess &call)
    {
        const QString zoom = m_home.path(QStringLiteral("zoom"));
        if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("pacat")), zoom) ||
            !QFile::setPermissions(zoom, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        call.process().setStandardOutputFile(QProcess::nullDevice());
        return call.start(zoom, {QStringLiteral("--record"), QStringLiteral("--device=kestova_test.monitor")},
                          environment());
    }

    QString folder() const { return m_home.videos() + QStringLiteral("/Kestova"); }
    QString recorderLog() const
    {
        return QString::fromUtf8(readFile(m_home.stateHome() + QStringLiteral("/Kestova Recorder/recorder.log")));
    }

    TempHome m_home;
    PrivateSessionBus m_session;
    SoundServer m_sound;
};

TEST_F(TerminatedProgram, KeepsTheRecordingBeforeItEnds)
{
    ChildProcess recorder;
    ASSERT_TRUE(recorder.start(QStringLiteral(KESTOVA_RECORDER_EXECUTABLE), {}, environment()));
    ChildProcess call;
    ASSERT_TRUE(startCall(call));

    const auto sidecars = [&] { return QDir(folder()).entryList({QStringLiteral("*.json")}, QDir::Files); };
    ASSERT_TRUE(waitFor([&] { return !sidecars().isEmpty() || !recorder.running(); }, 60000))
        << recorder.process().readAllStandardError().constData();
    ASSERT_TRUE(recorder.running());
    // A camera that delivers nothing for the first seconds (a machine far
    // too busy) is given up for the next one, in a recording of its own:
    // then there is no single recording to judge, and the log says why.
    ASSERT_TRUE(waitForRecorded(folder(), 11.0, [&] { return !recorder.running() || sidecars().size() > 1; }));
    ASSERT_TRUE(recorder.running());
    ASSERT_EQ(sidecars().size(), 1) << recorderLog().toStdString();

    ::kill(pid_t(recorder.pid()), SIGTERM);
    ASSERT_TRUE(recorder.process().waitForFinished(30000));
    EXPECT_EQ(recorder.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(recorder.process().exitCode(), 0);
    expectKept(folder(), 11.0);

    const QString log = recorderLog();
    for (const char16_t *line : {u" recorder launched: version ", u" quit requested: SIGTERM\n",
                                 u" quit during recording: ", u" recorder quit\n"})
        EXPECT_TRUE(log.contains(QString::fromUtf16(line))) << QString::fromUtf16(line).toStdString() << "\n"
                                                            << log.toStdString();
}
