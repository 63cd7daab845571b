// Quit and termination during a recording, with the real capture engine:
// the recording is stopped and kept before the program ends.

#include "Tray/KestovaRecorderApp.h"

#include "Platform/DiagnosticLog.h"
#include "SidecarStore.h"
#include "Tray/AppDelegate.h"

#include "QtPrinters.h"
#include "RecorderProgram.h"
#include "ShellFixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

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

// The real program: a termination signal once 11 s are recorded ends the
// program only after the recording is kept.
class TerminatedProgram : public RecorderProgram
{
};

TEST_F(TerminatedProgram, KeepsTheRecordingBeforeItEnds)
{
    ChildProcess recorder;
    ASSERT_TRUE(recorder.start(QStringLiteral(KESTOVA_RECORDER_EXECUTABLE), {}, environment()));
    ChildProcess call;
    ASSERT_TRUE(startCall(call));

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
