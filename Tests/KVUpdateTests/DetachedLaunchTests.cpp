#include "DetachedLaunch.h"

#include "QtPrinters.h"
#include "ScopedVariable.h"
#include "TestFiles.h"
#include "UserEnvironment.h"
#include "WaitFor.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class DetachedLaunchTest : public ::testing::Test
{
protected:
    // A script at `name` in the test's bin folder, the only folder on the
    // caller's PATH (so a real systemd-run is never found).
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = dir.filePath(QStringLiteral("bin/") + name);
        writeFile(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.txt"));
};

// Without a service manager (no systemd-run, or one that fails) the program
// runs in a session of its own with its input and output on /dev/null, and
// keeps the caller's environment: the user's, not a value the caller set
// for itself alone.
TEST_F(DetachedLaunchTest, ANewSessionWhenNoServiceManagerTakesIt)
{
    const QByteArray out = QFile::encodeName(report);
    const QString program =
        script(QStringLiteral("program"),
               "sid=$(cut -d' ' -f6 /proc/$$/stat); in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1)\n"
               "printf '%s\\n' \"$sid\" \"$in\" \"$out\" \"$KESTOVA_TEST_VALUE $1\" > \"" +
                   out +
                   ".part\"\n"
                   "mv \"" +
                   out + ".part\" \"" + out + "\"\n");
    const ScopedVariable value("KESTOVA_TEST_VALUE", "kept");
    KVSupport::UserEnvironment::setForThisProgram("KESTOVA_TEST_VALUE", "the caller's own");
    for (const bool failingManager : {false, true}) {
        SCOPED_TRACE(failingManager);
        QFile::remove(report);
        QFile::remove(dir.filePath(QStringLiteral("bin/systemd-run")));
        if (failingManager)
            script(QStringLiteral("systemd-run"), "echo 'Failed to connect to bus' >&2; exit 1\n");
        const ScopedVariable path("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))));
        const std::variant<DetachedLaunch::Way, QString> started =
            DetachedLaunch::start(program, {QStringLiteral("an argument")}, QStringLiteral("test"));
        ASSERT_TRUE(std::holds_alternative<DetachedLaunch::Way>(started)) << std::get<QString>(started).toStdString();
        EXPECT_EQ(std::get<DetachedLaunch::Way>(started), DetachedLaunch::Way::NewSession);
        ASSERT_TRUE(waitFor([&] { return QFile::exists(report); }));
        const QList<QByteArray> lines = readFile(report).split('\n');
        EXPECT_NE(lines.value(0).toLongLong(), static_cast<qint64>(::getsid(0))) << "a session of its own";
        EXPECT_EQ(lines.value(1), "/dev/null");
        EXPECT_EQ(lines.value(2), "/dev/null");
        EXPECT_EQ(lines.value(3), "kept an argument");
    }
}

// With the user's service manager, a transient unit that carries the
// caller's environment by name only (values never on a command line): the
// user's, which systemd-run is given, not what the caller set for itself.
TEST_F(DetachedLaunchTest, ATransientUnitWhenTheServiceManagerTakesIt)
{
    script(QStringLiteral("systemd-run"), "for a in \"$@\"; do echo \"$a\"; done > \"" + QFile::encodeName(report) +
                                              "\"\necho \"given $KESTOVA_TEST_OWN\" >> \"" + QFile::encodeName(report) +
                                              "\"\n");
    const ScopedVariable path("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))));
    const ScopedVariable secret("KESTOVA_TEST_VALUE", "value-not-on-the-command-line");
    const ScopedVariable own("INVOCATION_ID", "1234");
    const ScopedVariable users("KESTOVA_TEST_OWN", "the user's");
    KVSupport::UserEnvironment::setForThisProgram("KESTOVA_TEST_OWN", "the caller's own");
    const ScopedVariable callers("KESTOVA_TEST_CALLERS", {});
    qunsetenv("KESTOVA_TEST_CALLERS");
    KVSupport::UserEnvironment::setForThisProgram("KESTOVA_TEST_CALLERS", "the caller's alone");
    const std::variant<DetachedLaunch::Way, QString> started =
        DetachedLaunch::start(QStringLiteral("/opt/Kestova Content System/bin/kestova-update-helper"),
                              {QStringLiteral("1"), QStringLiteral("two words")}, QStringLiteral("Kestova update"));
    ASSERT_TRUE(std::holds_alternative<DetachedLaunch::Way>(started));
    EXPECT_EQ(std::get<DetachedLaunch::Way>(started), DetachedLaunch::Way::TransientUnit);
    const QStringList arguments = QString::fromUtf8(readFile(report)).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(arguments.mid(0, 4),
              (QStringList{QStringLiteral("--user"), QStringLiteral("--collect"), QStringLiteral("--quiet"),
                           QStringLiteral("--description=Kestova update")}));
    EXPECT_TRUE(arguments.contains(QStringLiteral("--setenv=KESTOVA_TEST_VALUE")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("--setenv=PATH")));
    EXPECT_FALSE(arguments.contains(QStringLiteral("--setenv=INVOCATION_ID"))) << "the starter's own unit";
    EXPECT_FALSE(arguments.contains(QStringLiteral("--setenv=KESTOVA_TEST_CALLERS")));
    EXPECT_EQ(arguments.last(), QStringLiteral("given the user's"));
    EXPECT_FALSE(readFile(report).contains("value-not-on-the-command-line"));
    EXPECT_EQ(
        arguments.mid(arguments.indexOf(QStringLiteral("--")), 4),
        (QStringList{QStringLiteral("--"), QStringLiteral("/opt/Kestova Content System/bin/kestova-update-helper"),
                     QStringLiteral("1"), QStringLiteral("two words")}));
}

TEST_F(DetachedLaunchTest, AProgramThatCannotStart)
{
    const ScopedVariable path("PATH", QFile::encodeName(dir.path()));
    const QString absent = dir.filePath(QStringLiteral("absent"));
    const std::variant<DetachedLaunch::Way, QString> started = DetachedLaunch::start(absent, {}, QStringLiteral("x"));
    ASSERT_TRUE(std::holds_alternative<QString>(started));
    EXPECT_EQ(std::get<QString>(started), absent + QStringLiteral(": No such file or directory"));
}

} // namespace
