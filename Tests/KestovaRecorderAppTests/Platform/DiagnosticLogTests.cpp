#include "Platform/DiagnosticLog.h"

#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QDateTime instant(QDate(2024, 5, 14), QTime(7, 30, 0, 123), Qt::UTC);

TEST(DiagnosticLog, LineHasMillisecondsOffsetAndOneLine)
{
    EXPECT_EQ(DiagnosticLog::format(QStringLiteral("Capture started\nwith camera"), instant, QTimeZone(2 * 3600)),
              QByteArray("2024-05-14T09:30:00.123+02:00 Capture started with camera\n"));
    EXPECT_EQ(DiagnosticLog::format(QStringLiteral("a\n\nb /tmp/x \u00E9"), instant, QTimeZone::utc()),
              QByteArray("2024-05-14T07:30:00.123Z a  b /tmp/x \xC3\xA9\n"));
    EXPECT_EQ(DiagnosticLog::format(QString(), instant, QTimeZone(-(3 * 3600 + 30 * 60))),
              QByteArray("2024-05-14T04:00:00.123-03:30 \n"));
}

TEST(DiagnosticLog, DefaultFolderIsUnderTheStateHome)
{
    TempHome home;
    EXPECT_EQ(DiagnosticLog::defaultDirectory(), home.stateHome() + QStringLiteral("/Kestova Recorder"));
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(DiagnosticLog::defaultDirectory(), home.home() + QStringLiteral("/.local/state/Kestova Recorder"));
}

class DiagnosticLogFile : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString folder() const { return m_dir.filePath(QStringLiteral("state/Kestova Recorder")); }
    QString file() const { return folder() + QStringLiteral("/recorder.log"); }
    QByteArray line(const QString &message) const
    {
        return DiagnosticLog::format(message, instant, QTimeZone::systemTimeZone());
    }

    QTemporaryDir m_dir;
};

TEST_F(DiagnosticLogFile, FirstLineCreatesFolderAndFile)
{
    DiagnosticLog log(folder(), QStringLiteral("recorder.log"), 5'000'000);
    EXPECT_EQ(log.fileURL(), file());
    EXPECT_FALSE(QDir(folder()).exists()); // nothing touched before the first line
    log.log(QStringLiteral("first"), instant);
    log.flush();
    EXPECT_EQ(contents(file()), line(QStringLiteral("first")));
    log.log(QStringLiteral("second"), instant);
    log.flush();
    EXPECT_EQ(contents(file()), line(QStringLiteral("first")) + line(QStringLiteral("second")));
}

// The size is checked before each line: a file over the cap is moved to
// recorder.log.1 (replacing the older one); a file exactly at the cap takes
// one more line.
TEST_F(DiagnosticLogFile, RotatesOnlyWhenOverTheCap)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QByteArray atCap(5'000'000, 'a');
    writeFile(file(), atCap);
    writeFile(file() + QStringLiteral(".1"), "older generation\n");

    DiagnosticLog log(folder(), QStringLiteral("recorder.log"), 5'000'000);
    log.log(QStringLiteral("appended"), instant);
    log.flush();
    EXPECT_EQ(contents(file()), atCap + line(QStringLiteral("appended")));
    EXPECT_EQ(contents(file() + QStringLiteral(".1")), QByteArray("older generation\n"));

    log.log(QStringLiteral("rotated"), instant);
    log.flush();
    EXPECT_EQ(contents(file()), line(QStringLiteral("rotated")));
    EXPECT_EQ(contents(file() + QStringLiteral(".1")), atCap + line(QStringLiteral("appended")));
}

TEST_F(DiagnosticLogFile, LinesFromTwoThreadsKeepEachThreadsOrder)
{
    constexpr int perThread = 500;
    {
        DiagnosticLog log(folder(), QStringLiteral("recorder.log"), 5'000'000);
        auto writer = [&log](char name) {
            for (int index = 0; index < perThread; ++index)
                log.log(QStringLiteral("%1 %2").arg(QLatin1Char(name)).arg(index), instant);
        };
        std::thread first(writer, 'a');
        std::thread second(writer, 'b');
        first.join();
        second.join();
        log.log(QStringLiteral("last"), instant);
    } // the destructor writes what is still queued

    const QList<QByteArray> lines = contents(file()).split('\n');
    ASSERT_EQ(lines.size(), 2 * perThread + 2); // and the empty piece after the final line feed
    int next[2] = {0, 0};
    for (qsizetype index = 0; index < 2 * perThread; ++index) {
        const QList<QByteArray> words = lines.at(index).split(' ');
        ASSERT_EQ(words.size(), 3) << lines.at(index).toStdString();
        const int thread = words.at(1) == "a" ? 0 : 1;
        EXPECT_EQ(words.at(2).toInt(), next[thread]++);
    }
    EXPECT_EQ(next[0], perThread);
    EXPECT_EQ(next[1], perThread);
    EXPECT_TRUE(lines.at(2 * perThread).endsWith(" last"));
}

// Each line takes the zone that is current when it is logged.
TEST_F(DiagnosticLogFile, ZoneChangeShowsInTheNextLine)
{
    const QByteArray savedTZ = qgetenv("TZ");
    const bool hadTZ = qEnvironmentVariableIsSet("TZ");
    DiagnosticLog log(folder(), QStringLiteral("recorder.log"), 5'000'000);
    qputenv("TZ", "Asia/Tokyo");
    log.log(QStringLiteral("tokyo"), instant);
    qputenv("TZ", "UTC");
    log.log(QStringLiteral("utc"), instant);
    log.flush();
    if (hadTZ)
        qputenv("TZ", savedTZ);
    else
        qunsetenv("TZ");
    EXPECT_EQ(contents(file()), QByteArray("2024-05-14T16:30:00.123+09:00 tokyo\n2024-05-14T07:30:00.123Z utc\n"));
}

TEST_F(DiagnosticLogFile, UnwritableFolderDropsLinesQuietly)
{
    writeFile(m_dir.filePath(QStringLiteral("state")), "a file where the folder should be");
    DiagnosticLog log(folder(), QStringLiteral("recorder.log"), 5'000'000);
    log.log(QStringLiteral("lost"), instant);
    log.flush();
    EXPECT_FALSE(QFile::exists(file()));
}

} // namespace
