#include "Ledger/SchedulerLog.h"

#include "Ledger/FileLock.h"

#include "QtPrinters.h"
#include "TestFiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

const QDateTime when(QDate(2025, 3, 14), QTime(9, 30, 5, 600), QTimeZone(3600));

class SchedulerLogTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/state");
    QString log = root + QStringLiteral("/scheduler.log");
};

TEST_F(SchedulerLogTest, FirstAppendCreatesAPrivateLogOfOneLine)
{
    SchedulerLog::append(QStringLiteral("[app] skip: another pass is running"), root, when);
    SchedulerLog::append(QStringLiteral("[schedule-drafts] 2 drafts → 2 slots"), root, when.addSecs(1));
    EXPECT_EQ(readFile(log), QStringLiteral("2025-03-14T08:30:05Z [app] skip: another pass is running\n"
                                            "2025-03-14T08:30:06Z [schedule-drafts] 2 drafts → 2 slots\n")
                                 .toUtf8());
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

struct TrimRow
{
    const char *name;
    QByteArray content;
    QByteArray kept; // what precedes the new line
};

void PrintTo(const TrimRow &row, std::ostream *os)
{
    *os << row.name;
}

class SchedulerLogTrim : public testing::TestWithParam<TrimRow>
{
};

TEST_P(SchedulerLogTrim, KeepsTheLastHalfOfAnOversizedLog)
{
    QTemporaryDir dir;
    const QString log = dir.path() + QStringLiteral("/scheduler.log");
    writeFile(log, GetParam().content);
    SchedulerLog::append(QStringLiteral("[app] x"), dir.path(), when);
    EXPECT_EQ(readFile(log), GetParam().kept + "2025-03-14T08:30:05Z [app] x\n");
}

QByteArray ascii(qsizetype size)
{
    QByteArray bytes(size, 'a');
    for (qsizetype i = 0; i < size; i += 100)
        bytes[i] = '\n';
    bytes[size - 524288] = 'B'; // the first byte the trim keeps, for odd sizes one later
    return bytes;
}

// 1,048,577 bytes whose kept half starts `continuation` bytes into a
// four-byte character.
QByteArray utf8Cut(int continuation)
{
    QByteArray bytes(1048577 - 524288 - (4 - continuation), 'a');
    bytes += "\xF0\x9F\x98\x80"; // U+1F600
    bytes += QByteArray(524288 - continuation, 'z');
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Rows, SchedulerLogTrim,
                         testing::Values(TrimRow{"AtTheLimitNothingIsCut", ascii(1048576), ascii(1048576)},
                                         TrimRow{"OneByteMoreIsHalved", ascii(1048577), ascii(1048577).right(524288)},
                                         TrimRow{"OddHalfIsFloored", ascii(1048579), ascii(1048579).right(524289)},
                                         TrimRow{"StartsOnACharacter", utf8Cut(0), utf8Cut(0).right(524288)},
                                         TrimRow{"DropsOneContinuationByte", utf8Cut(1), QByteArray(524287, 'z')},
                                         TrimRow{"DropsThreeContinuationBytes", utf8Cut(3), QByteArray(524285, 'z')},
                                         TrimRow{"DropsNoMoreThanThree", QByteArray(1048577, '\x80'),
                                                 QByteArray(524285, '\x80')}),
                         [](const testing::TestParamInfo<TrimRow> &info) { return std::string(info.param.name); });

TEST_F(SchedulerLogTest, TwoProcessesAppendWholeLines)
{
    QProcess first;
    QProcess second;
    for (auto [process, tag] : {std::pair{&first, "one"}, std::pair{&second, "two"}}) {
        process->start(QStringLiteral(KESTOVA_LEDGER_HELPER),
                       {QStringLiteral("log"), root, QString::fromLatin1(tag), QStringLiteral("1000")});
    }
    for (QProcess *process : {&first, &second}) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0);
    }
    const QList<QByteArray> lines = readFile(log).split('\n');
    ASSERT_EQ(lines.size(), 2001);
    EXPECT_TRUE(lines.last().isEmpty());
    static const QRegularExpression line(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ \\[(one|two)\\] line (\\d+)$"));
    QSet<QString> seen;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(lines[i]));
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        seen.insert(match.captured(1) + match.captured(2));
    }
    EXPECT_EQ(seen.size(), 2000);
}

TEST_F(SchedulerLogTest, AWriterWaitsWhileAnotherHoldsTheLog)
{
    // Oversized: the waiting writer will trim it once it may.
    writeFile(log, QByteArray(SchedulerLog::maxBytes + 100, 'a'));
    const QByteArray before = readFile(log);
    auto held = std::make_unique<FileLock>(FileLock::lock(SchedulerLog::lockPath(root)));
    ASSERT_TRUE(held->isHeld());
    QProcess writer;
    writer.start(QStringLiteral(KESTOVA_LEDGER_HELPER),
                 {QStringLiteral("log"), root, QStringLiteral("late"), QStringLiteral("1")});
    ASSERT_TRUE(writer.waitForStarted());
    EXPECT_FALSE(writer.waitForFinished(3000));
    EXPECT_EQ(readFile(log), before);
    held.reset();
    ASSERT_TRUE(writer.waitForFinished(60000));
    const QByteArray after = readFile(log);
    EXPECT_TRUE(after.endsWith(" [late] line 0\n"));
    EXPECT_LT(after.size(), before.size());
}

TEST_F(SchedulerLogTest, FourWritersTrimmingTheLogLoseNoLine)
{
    // Just under the limit, so that the writers' lines make it trim again
    // and again while they append.
    QByteArray filler;
    while (filler.size() < SchedulerLog::maxBytes - 4096)
        filler += "2025-03-14T08:30:05Z [old] filler\n";
    writeFile(log, filler);
    constexpr int count = 1500;
    const QString padding(200, u'p');
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < 4; ++w) {
        writers.push_back(std::make_unique<QProcess>());
        writers.back()->start(
            QStringLiteral(KESTOVA_LEDGER_HELPER),
            {QStringLiteral("log"), root, QStringLiteral("w%1 ").arg(w) + padding, QString::number(count)});
    }
    for (const auto &writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(120000));
        EXPECT_EQ(writer->exitCode(), 0);
    }
    const QByteArray content = readFile(log);
    EXPECT_LE(content.size(), SchedulerLog::maxBytes + 512);
    QList<QByteArray> lines = content.split('\n');
    ASSERT_TRUE(lines.last().isEmpty());
    lines.removeLast();
    lines.removeFirst(); // a trim may have cut into it
    static const QRegularExpression line(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ \\[(w\\d) p{200}\\] line (\\d+)$"));
    QMap<QString, QList<int>> numbers;
    for (const QByteArray &text : std::as_const(lines)) {
        if (text.contains("[old] filler"))
            continue;
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        numbers[match.captured(1)].append(match.captured(2).toInt());
    }
    // Trimming drops the oldest lines only: what is left of each writer is
    // an unbroken run up to its last line (a writer that finished early may
    // have been trimmed away whole).
    ASSERT_FALSE(numbers.isEmpty());
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        const QList<int> &seen = *it;
        EXPECT_EQ(seen.last(), count - 1) << it.key().toStdString();
        for (qsizetype i = 1; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], seen[i - 1] + 1) << it.key().toStdString() << " lost a line";
    }
}

} // namespace
