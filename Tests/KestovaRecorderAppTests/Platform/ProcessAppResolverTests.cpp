#include "Platform/ProcessAppResolver.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct CgroupCase
{
    const char *name;
    QByteArray cgroup;
    QString id;

    friend void PrintTo(const CgroupCase &c, std::ostream *os) { *os << c.name; }
};

class CgroupIds : public ::testing::TestWithParam<CgroupCase>
{
};

TEST_P(CgroupIds, NamesTheApplication)
{
    EXPECT_EQ(ProcessAppResolver::applicationIdFromCgroup(GetParam().cgroup), GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(
    Units, CgroupIds,
    ::testing::Values(CgroupCase{"flatpak",
                                 "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                 "app-flatpak-org.mozilla.firefox-12345.scope\n",
                                 QStringLiteral("org.mozilla.firefox")},
                      CgroupCase{"gnomeEscaped",
                                 "0::/user.slice/user@1000.service/app.slice/app-gnome-google\\x2dchrome-4242.scope\n",
                                 QStringLiteral("google-chrome")},
                      CgroupCase{"serviceWithLauncher",
                                 "0::/user.slice/user@1000.service/app.slice/app-gnome-us.zoom.Zoom@ab12.service",
                                 QStringLiteral("us.zoom.Zoom")},
                      CgroupCase{"serviceWithoutLauncher", "0::/app.slice/app-org.gnome.Terminal.service",
                                 QStringLiteral("org.gnome.Terminal")},
                      CgroupCase{"v1LinesLastNamesIt",
                                 "9:name=systemd:/\n1:cpu:/\n0::/app.slice/app-kde-slack-77.scope\n",
                                 QStringLiteral("slack")},
                      CgroupCase{"rootOnly", "0::/\n", QString()},
                      CgroupCase{"sliceIsNoApp", "0::/user.slice/user@1000.service/app.slice\n", QString()},
                      CgroupCase{"session", "0::/user.slice/user-1000.slice/session-2.scope\n", QString()},
                      CgroupCase{"scopeWithoutSerial", "0::/app.slice/app-.scope\n", QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProcessAppResolverParsing, StatSkipsCommandNamesWithBlanksAndParentheses)
{
    // Field 4 is the parent, field 22 the start time.
    const QByteArray stat = "4242 (Web (Content) x) S 4000 4242 4242 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 "
                            "12 0 987654 123456 789 18446744073709551615\n";
    const auto fields = ProcessAppResolver::parseStat(stat);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->parentPid, 4000);
    EXPECT_EQ(fields->startTime, 987654u);
    EXPECT_FALSE(ProcessAppResolver::parseStat("4242 (cut off) S 1 2"));
    EXPECT_FALSE(ProcessAppResolver::parseStat(""));
}

TEST(ProcessAppResolverParsing, DesktopIdFromLaunchEnvironment)
{
    const QByteArray environ = QByteArray("PATH=/usr/bin") + '\0' +
                               "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.telegram.desktop.desktop" + '\0' +
                               "HOME=/home/a" + '\0';
    EXPECT_EQ(ProcessAppResolver::desktopIdFromEnvironment(environ), QStringLiteral("org.telegram.desktop"));
    EXPECT_EQ(ProcessAppResolver::desktopIdFromEnvironment(QByteArray("PATH=/usr/bin\0", 14)), QString());
}

// A process table in a temporary folder, laid out like /proc.
class FakeProc
{
public:
    QString root() const { return m_dir.path(); }

    void addProcess(qint32 pid, qint32 parent, quint64 startTime, const QString &executable,
                    const QByteArray &cgroup = "0::/\n")
    {
        removeProcess(pid);
        const QString folder = m_dir.filePath(QString::number(pid));
        QDir().mkpath(folder);
        write(folder + QStringLiteral("/stat"), QByteArray::number(pid) + " (x) S " + QByteArray::number(parent) +
                                                    " 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " +
                                                    QByteArray::number(startTime) + " 1 1\n");
        write(folder + QStringLiteral("/cgroup"), cgroup);
        QFile::link(QStringLiteral("/usr/bin/") + executable, folder + QStringLiteral("/exe"));
    }
    void removeProcess(qint32 pid) { QDir(m_dir.filePath(QString::number(pid))).removeRecursively(); }

private:
    static void write(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    QTemporaryDir m_dir;
};

TEST(ProcessAppResolver, OwnIdPrefersCgroupThenExecutable)
{
    FakeProc proc;
    proc.addProcess(10, 1, 5, QStringLiteral("zoom"), "0::/app.slice/app-flatpak-us.zoom.Zoom-3.scope\n");
    proc.addProcess(11, 1, 5, QStringLiteral("some-tool"));
    ProcessAppResolver resolver(proc.root());
    EXPECT_EQ(resolver.resolve(10), QStringLiteral("us.zoom.Zoom"));
    EXPECT_EQ(resolver.resolve(11), QStringLiteral("some-tool"));
    EXPECT_EQ(resolver.resolve(12), std::nullopt); // no such process
}

TEST(ProcessAppResolver, HelperProcessMapsToItsBrowserThroughTheParentChain)
{
    FakeProc proc;
    proc.addProcess(100, 1, 5, QStringLiteral("firefox"));
    proc.addProcess(110, 100, 6, QStringLiteral("forkserver"));
    proc.addProcess(120, 110, 7, QStringLiteral("audio-helper"));
    // A tool started from a shell maps to nothing known: its own name stays.
    proc.addProcess(200, 1, 5, QStringLiteral("bash"));
    proc.addProcess(210, 200, 6, QStringLiteral("arecord"));
    ProcessAppResolver resolver(proc.root());
    EXPECT_EQ(resolver.resolve(120), QStringLiteral("firefox"));
    EXPECT_EQ(resolver.resolve(210), QStringLiteral("arecord"));
}

TEST(ProcessAppResolver, ReusedPidIsResolvedAgainButAnEndedProcessKeepsItsAnswer)
{
    FakeProc proc;
    proc.addProcess(300, 1, 1000, QStringLiteral("firefox"));
    ProcessAppResolver resolver(proc.root());
    ASSERT_EQ(resolver.resolve(300), QStringLiteral("firefox"));

    // Same pid, same start time: the cache answers even if /proc changes.
    proc.addProcess(300, 1, 1000, QStringLiteral("other"));
    EXPECT_EQ(resolver.resolve(300), QStringLiteral("firefox"));

    // The process ended: its answer stays.
    proc.removeProcess(300);
    EXPECT_EQ(resolver.resolve(300), QStringLiteral("firefox"));

    // The pid now belongs to another program (a later start time).
    proc.addProcess(300, 1, 2000, QStringLiteral("zoom"));
    EXPECT_EQ(resolver.resolve(300), QStringLiteral("zoom"));
}

} // namespace
