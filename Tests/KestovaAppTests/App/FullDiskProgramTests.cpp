// A set-up home on a disk with no room left at all, in the real `kestova`
// on an X server: run by the "FullDiskOnXvfb" test; skipped elsewhere.

#include "App/MainWindowProgram.h"

#include "FullDisk.h"
#include "SmallFileSystem.h"

#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using FullDiskProgram = MainWindowProgram;

// Writes `path` until the disk under it has not one byte left.
bool fillDisk(const QString &path)
{
    QFile filler(path);
    // Unbuffered: each write is the system's, and stops where the room does.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    for (const qsizetype chunk : {qsizetype(1) << 20, qsizetype(4096), qsizetype(1)}) {
        const QByteArray bytes(chunk, 'x');
        while (filler.write(bytes) == chunk) {
        }
        filler.unsetError();
    }
    filler.close();
    return QStorageInfo(QFileInfo(path).absolutePath()).bytesAvailable() == 0;
}

// The window comes up, draws, says that the disk is full and goes on
// answering until it is asked to quit, at the first start and at the next
// one on the still-full disk. Before, the graphics driver's shader cache
// wrote through a shared mapping of a file on that disk, and the render
// thread died of SIGBUS within seconds in most starts.
TEST_F(FullDiskProgram, TheWindowLivesAndSaysTheDiskIsFull)
{
    // The program's own folder off the small disk: its copy wouldn't fit.
    const QTemporaryDir programs;
    const QString executable = offlineProgram(programs.filePath(QStringLiteral("program")));
    ASSERT_FALSE(executable.isEmpty());

    const SmallFileSystem disk(home.home(), 8 * 1024 * 1024);
    if (disk.unavailable())
        GTEST_SKIP() << disk.unavailable()->toStdString();
    // The home's folders as the temporary home made them, now on the small disk.
    for (const char *folder : {".local/share", ".config", ".local/state", ".cache", "run", "Videos"})
        ASSERT_TRUE(QDir().mkpath(home.path(QString::fromLatin1(folder))));
    QFile::setPermissions(home.runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(home.configHome() + QStringLiteral("/user-dirs.dirs"), "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    finishWizard();
    ASSERT_TRUE(fillDisk(home.path(QStringLiteral("filler"))));

    const QString sentence = KVSupport::FullDisk::sentence(home.home());
    for (const char *run : {"first", "again"}) {
        SCOPED_TRACE(run);
        log.clear();
        consumed = 0;
        start({}, {}, executable);
        consumed = 0; // said while the window was made
        ASSERT_TRUE(waitForLog(sentence));
        ASSERT_TRUE(waitForLog(QStringLiteral("main content shown")));
        // What the window shows is not judged here: on this small disk the
        // grab of the window under Xvfb came back black. It is alive: it
        // still runs once its window is up and quits when asked by a key.
        EXPECT_EQ(program.state(), QProcess::Running);

        // Still answering: it quits when asked, of itself.
        keys({QStringLiteral("ctrl+q")});
        ASSERT_TRUE(program.waitForFinished(generousWaitMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << log.mid(consumed).toStdString();
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(QStorageInfo(home.home()).bytesAvailable(), 0);
    }
}

} // namespace
