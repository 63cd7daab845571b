// A set-up home on a disk with no room left at all, in the real `kestova`
// on an X server: run by the "FullDiskOnXvfb" test; skipped elsewhere.

#include "App/MainWindowProgram.h"

#include "FullDisk.h"
#include "SmallFileSystem.h"

#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A set-up home on a small disk of its own mounted over it, and the
// program's own folder off that disk (its copy wouldn't fit).
class FullDiskProgram : public MainWindowProgram
{
protected:
    void SetUp() override
    {
        MainWindowProgram::SetUp();
        if (IsSkipped())
            return;
        executable = offlineProgram(programs.filePath(QStringLiteral("program")));
        ASSERT_FALSE(executable.isEmpty());
        disk.emplace(home.home(), 8 * 1024 * 1024);
        if (disk->unavailable())
            GTEST_SKIP() << disk->unavailable()->toStdString();
        // The home's folders as the temporary home made them, now on the small disk.
        for (const char *folder : {".local/share", ".config", ".local/state", ".cache", "run", "Videos"})
            ASSERT_TRUE(QDir().mkpath(home.path(QString::fromLatin1(folder))));
        QFile::setPermissions(home.runtimeDir(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeFile(home.configHome() + QStringLiteral("/user-dirs.dirs"), "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
        finishWizard();
    }

    const QTemporaryDir programs;
    QString executable;
    std::optional<SmallFileSystem> disk;
};

// The window comes up, draws, says that the disk is full and goes on
// answering until it is asked to quit, at the first start and at the next
// one on the still-full disk. Before, the graphics driver's shader cache
// wrote through a shared mapping of a file on that disk, and the render
// thread died of SIGBUS within seconds in most starts; and the banner, made
// with the window, was never placed in it.
TEST_F(FullDiskProgram, TheWindowLivesAndSaysTheDiskIsFull)
{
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
        // The banner's red sign at the top of the content column, above the
        // page; before, the banner made with the window took no place there.
        EXPECT_TRUE(waitForPicture(QRect(262, 0, 400, 100), [](const QImage &top) {
            int red = 0;
            for (int y = 0; y < top.height(); ++y)
                for (int x = 0; x < top.width(); ++x) {
                    const QColor pixel = top.pixelColor(x, y);
                    red += qAbs(pixel.red() - 0xe5) < 24 && qAbs(pixel.green() - 0x48) < 24 &&
                           qAbs(pixel.blue() - 0x4d) < 24;
                }
            return red >= 20;
        }));
        savePng(QStringLiteral("full-disk-at-start-") + QString::fromLatin1(run));
        EXPECT_EQ(program.state(), QProcess::Running);

        // Still answering: it quits when asked, of itself.
        keys({QStringLiteral("ctrl+q")});
        ASSERT_TRUE(program.waitForFinished(generousWaitMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << log.mid(consumed).toStdString();
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(QStorageInfo(home.home()).bytesAvailable(), 0);
    }
}

// What the graphics driver's shader cache folders hold at the start: no
// index, or an index of another size than the driver's own, as another
// driver version or damage leaves it.
struct IndexAtStart
{
    const char *name;
    std::optional<QByteArray> bytes;
};

void PrintTo(const IndexAtStart &index, std::ostream *out)
{
    *out << index.name;
}

class FullDiskUnderTheWindow : public FullDiskProgram, public ::testing::WithParamInterface<IndexAtStart>
{
protected:
    // How the program is, for a step it didn't answer.
    std::string state()
    {
        if (program.state() == QProcess::Running)
            return "running";
        return (program.exitStatus() == QProcess::CrashExit ? "killed by signal " : "ended with ") +
               std::to_string(program.exitCode());
    }
};

// The disk fills while the window is up, and the window then draws what it
// hadn't drawn before (a call's video after a sound file, by keys; its
// source tab and its menu, by clicks): it lives, says that the disk is full
// and quits when asked. The folder of the user's that other programs'
// drivers share gets no index, and one there is left as it was. Before,
// the driver's index there, a sparse file or one of another size that the
// driver stretched with holes, was written through its mapping at each new
// shader, and a page the full disk couldn't back killed the program with
// SIGBUS.
TEST_P(FullDiskUnderTheWindow, TheWindowLives)
{
    const std::optional<QByteArray> index = GetParam().bytes;
    const QString shared = home.cacheHome() + QStringLiteral("/mesa_shader_cache/index");
    if (index) {
        for (const QString &path :
             {shared, home.cacheHome() + QStringLiteral("/Kestova Content System/mesa_shader_cache/index")})
            writeFile(path, *index);
    }
    // The newest recording, selected at the start, is a sound file; the
    // one before it a video.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString sound = QStringLiteral("2026-03-06_0900");
    const QString video = QStringLiteral("2026-03-05_0900");
    ASSERT_TRUE(MediaFixtures::audio(folder() + u'/' + sound + QStringLiteral(".m4a"), 2));
    sidecar(sound, {{QStringLiteral("startedAt"), now.addDays(-1).toString(Qt::ISODate)},
                    {QStringLiteral("endedAt"), now.addDays(-1).addSecs(2).toString(Qt::ISODate)},
                    {QStringLiteral("audioOnly"), true}});
    ASSERT_TRUE(MediaFixtures::video(folder() + u'/' + video + QStringLiteral(".mp4"), 320, 180, 2));
    sidecar(video, {{QStringLiteral("startedAt"), now.addDays(-2).toString(Qt::ISODate)},
                    {QStringLiteral("endedAt"), now.addDays(-2).addSecs(2).toString(Qt::ISODate)}});

    start({}, {}, executable);
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + sound));
    ASSERT_TRUE(fillDisk(home.path(QStringLiteral("filler"))));
    // To the list, and down to the video.
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
          QStringLiteral("Down")});
    ASSERT_TRUE(waitForLog(QStringLiteral("selected ") + video)) << state();
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
             QString::number(sourceTab.x()), QString::number(sourceTab.y()), QStringLiteral("click"),
             QStringLiteral("1")});
    const QRect whole(QPoint(0, 0), x11.mapped(title).constFirst().geometry.size());
    const QImage withoutMenu = picture(whole);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
             QString::number(moreActions.x()), QString::number(moreActions.y()), QStringLiteral("click"),
             QStringLiteral("1")});
    ASSERT_TRUE(waitForLargeChange(whole, withoutMenu, 2000)) << state(); // the pane's menu is up
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitForLog(KVSupport::FullDisk::sentence(home.home()))) << state();
    // Once the window has drawn the video's page and the banner, and holds
    // still.
    savePng(QStringLiteral("full-disk-under-the-window-") + QString::fromLatin1(GetParam().name));
    ASSERT_EQ(state(), "running");
    keys({QStringLiteral("ctrl+q")});
    ASSERT_TRUE(program.waitForFinished(generousWaitMs));
    EXPECT_EQ(state(), "ended with 0") << log.mid(consumed).toStdString();
    if (index)
        EXPECT_TRUE(readFile(shared) == *index) << "the shared index changed";
    else
        EXPECT_FALSE(QFileInfo::exists(shared));
}

// 100 bytes of noise, the same at each run.
QByteArray noise()
{
    QByteArray bytes(100, '\0');
    QRandomGenerator(87).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(FullDiskProgram, FullDiskUnderTheWindow,
                         ::testing::Values(IndexAtStart{"none", std::nullopt},
                                           IndexAtStart{"zeros", QByteArray(4096, '\0')},
                                           IndexAtStart{"random", noise()}),
                         [](const ::testing::TestParamInfo<IndexAtStart> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
