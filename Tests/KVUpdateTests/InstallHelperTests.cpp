// The real kestova-update-helper, started as the program starts it, on
// small signed program folders in a temporary home with blanks in its paths.

#include "InstallHelper.h"

#include "ProgramFixture.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

class InstallHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("KESTOVA_TEST_RELAUNCHED", QFile::encodeName(relaunched));
        makeProgram(folder, QStringLiteral("1.0"), key.pem);
        makeProgram(staged, QStringLiteral("2.0"), key.pem);
    }
    void TearDown() override
    {
        qunsetenv("KESTOVA_TEST_RELAUNCHED");
        for (QProcess *process : {&program, &helper}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // A stand-in for the quitting program: it ends after `seconds`.
    qint64 startProgram(double seconds)
    {
        program.waitForFinished();
        program.start(QStringLiteral("sleep"), {QString::number(seconds)});
        EXPECT_TRUE(program.waitForStarted());
        return program.processId();
    }

    InstallHelper::Options options(qint64 pid, std::chrono::milliseconds wait = 30s) const
    {
        return {.pid = pid, .folder = folder, .staged = staged, .log = log, .key = key.publicKey, .wait = wait};
    }

    void startHelper(const InstallHelper::Options &options)
    {
        helper.start(QStringLiteral(KESTOVA_UPDATE_HELPER), InstallHelper::arguments(options));
        ASSERT_TRUE(helper.waitForStarted());
    }

    // The helper's exit code once it ended.
    int runHelper(const InstallHelper::Options &options)
    {
        startHelper(options);
        EXPECT_TRUE(helper.waitForFinished(90000));
        return helper.exitCode();
    }

    QStringList logLines() const { return QString::fromUtf8(readFile(log)).split(u'\n', Qt::SkipEmptyParts); }
    QString installedVersion() const
    {
        const std::optional<ProgramFolder::Info> info = ProgramFolder::readInfo(folder);
        return info ? info->version : QString();
    }
    // What the reopened programs wrote, once `count` have run.
    QStringList relaunches(int count = 1) const
    {
        waitFor([&] { return QString::fromUtf8(readFile(relaunched)).count(u'\n') >= count; }, 20000);
        return QString::fromUtf8(readFile(relaunched)).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList besideTheProgram() const
    {
        return QDir(home.path(QStringLiteral("My Programs")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    static void expectFirstLine(const QString &line, qint64 pid)
    {
        static const QRegularExpression first(
            QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] update helper: waiting for pid (\\d+)$"));
        const QRegularExpressionMatch match = first.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        EXPECT_EQ(match.captured(1).toLongLong(), pid);
    }

    TempHome home;
    SigningPair key;
    const QString folder = home.path(QStringLiteral("My Programs/Kestova Content System"));
    const QString staged = home.path(QStringLiteral("My Programs/.kv-update/2.0/Kestova Content System"));
    const QString log = home.stateHome() + QStringLiteral("/Kestova/update.log");
    const QString relaunched = home.path(QStringLiteral("relaunched.txt"));
    QProcess program;
    QProcess helper;
};

TEST_F(InstallHelperTest, SwapsOnceTheProgramEndsAndReopensIt)
{
    const qint64 pid = startProgram(1);
    ASSERT_EQ(runHelper(options(pid)), 0);

    EXPECT_EQ(installedVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(ProgramFolder::checkSignature(folder, key.publicKey), std::nullopt);
    EXPECT_EQ(besideTheProgram(), QStringList{QStringLiteral("Kestova Content System")})
        << "no backup, no staging folder left";
    EXPECT_EQ(relaunches(), QStringList{QStringLiteral("2.0")});
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    expectFirstLine(lines[0], pid);
    EXPECT_EQ(lines[1], QStringLiteral("installed; relaunching ") + folder);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Run again for the same staged copy: it is gone, the program reopens
    // and the log grows by two lines.
    ASSERT_EQ(runHelper(options(pid)), 1);
    EXPECT_EQ(relaunches(2), (QStringList{QStringLiteral("2.0"), QStringLiteral("2.0")}));
    const QStringList again = logLines();
    ASSERT_EQ(again.size(), 4);
    EXPECT_EQ(again.mid(0, 2), lines);
    expectFirstLine(again[2], pid);
    EXPECT_EQ(again[3], QStringLiteral("staged app missing"));
}

TEST_F(InstallHelperTest, AProgramThatEndsAfterTenSeconds)
{
    const qint64 pid = startProgram(10);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(runHelper(options(pid, InstallHelper::defaultWait)), 0);
    EXPECT_GE(timer.elapsed(), 9000);
    EXPECT_LT(timer.elapsed(), 60000) << "the helper goes on when the program ends, not at the end of its wait";
    EXPECT_EQ(installedVersion(), QStringLiteral("2.0"));
}

TEST_F(InstallHelperTest, AProgramThatNeverEnds)
{
    const qint64 pid = startProgram(600);
    ASSERT_EQ(runHelper(options(pid, 1s)), 1);
    EXPECT_EQ(logLines().value(1), QStringLiteral("app did not quit; giving up (staged copy kept at ") + staged + u')');
    EXPECT_EQ(installedVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(ProgramFolder::checkSignature(staged, key.publicKey), std::nullopt) << "the staged copy waits";
    EXPECT_FALSE(QFileInfo::exists(relaunched));
}

// The swapped-in copy fails the final check: the old program is exchanged
// back, the rejected one removed, and the old one reopened.
TEST_F(InstallHelperTest, AFailedCheckAfterTheSwapPutsTheOldProgramBack)
{
    struct Case
    {
        const char *name;
        std::function<void()> spoil;
        QString why;
    };
    const Case cases[] = {
        {"another key",
         [&] { ASSERT_FALSE(ReleaseBuilder::signFolder(staged, QStringLiteral("2.0"), makeSigningKey())); },
         AppUpdate::Failure::identityMismatch(QStringLiteral("signed with another key")).description()},
        {"a changed file", [&] { writeFile(staged + QStringLiteral("/bin/kestova"), "#!/bin/sh\n"); },
         AppUpdate::Failure::signatureInvalid(QStringLiteral("changed: bin/kestova")).description()},
    };
    int count = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home.path(QStringLiteral("My Programs/.kv-update"))).removeRecursively();
        makeProgram(staged, QStringLiteral("2.0"), key.pem);
        c.spoil();
        ASSERT_EQ(runHelper(options(startProgram(0))), 1);
        EXPECT_EQ(installedVersion(), QStringLiteral("1.0"));
        EXPECT_EQ(ProgramFolder::checkSignature(folder, key.publicKey), std::nullopt);
        EXPECT_EQ(logLines().last(),
                  QStringLiteral("restoring old app: signature check failed after the swap (") + c.why + u')');
        EXPECT_FALSE(besideTheProgram().join(u' ').contains(QStringLiteral(".old-"))) << "the rejected copy is gone";
        EXPECT_EQ(relaunches(++count).last(), QStringLiteral("1.0"));
    }
}

TEST_F(InstallHelperTest, NothingInstalledAndNothingStaged)
{
    // The program folder was deleted meanwhile: the staged copy moves in.
    QDir(folder).removeRecursively();
    ASSERT_EQ(runHelper(options(startProgram(0))), 0);
    EXPECT_EQ(installedVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(besideTheProgram(), QStringList{QStringLiteral("Kestova Content System")});

    // Arguments that don't make sense start nothing.
    helper.start(QStringLiteral(KESTOVA_UPDATE_HELPER), {QStringLiteral("12"), QStringLiteral("relative")});
    ASSERT_TRUE(helper.waitForFinished());
    EXPECT_EQ(helper.exitCode(), 2);
}

// The helper killed at any moment leaves a whole program in the folder: the
// old one or the new one, each passing its check.
TEST_F(InstallHelperTest, KilledAnywhereLeavesAWholeProgram)
{
    const QString base = home.path(QStringLiteral("My Programs"));
    const auto prepare = [&] {
        QDir(base).removeRecursively();
        makeProgram(folder, QStringLiteral("1.0"), key.pem, 150);
        makeProgram(staged, QStringLiteral("2.0"), key.pem, 150);
    };
    prepare();
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(runHelper(options(startProgram(0))), 0);
    const qint64 whole = std::max<qint64>(timer.elapsed(), 20);

    QStringList seen;
    for (int i = 0; i < 24; ++i) {
        prepare();
        startHelper(options(startProgram(0)));
        const pid_t pid = static_cast<pid_t>(helper.processId());
        ASSERT_GT(pid, 0);
        QTest::qWait(static_cast<int>(whole * i / 20));
        if (helper.state() != QProcess::NotRunning)
            ::kill(pid, SIGKILL);
        helper.waitForFinished();
        SCOPED_TRACE(i);
        EXPECT_EQ(ProgramFolder::checkSignature(folder, key.publicKey), std::nullopt);
        seen.append(installedVersion());
        for (const QString &name : besideTheProgram()) {
            static const QRegularExpression expected(
                QStringLiteral("^(Kestova Content System(\\.old-\\d+)?|\\.kv-update)$"));
            EXPECT_TRUE(expected.match(name).hasMatch()) << name.toStdString();
        }
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("1.0")) && seen.contains(QStringLiteral("2.0")))
        << seen.join(u' ').toStdString();
}

} // namespace
