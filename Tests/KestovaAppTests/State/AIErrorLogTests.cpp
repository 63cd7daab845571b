#include "State/AIErrorLog.h"

#include "QtPrinters.h"
#include "State/AppState.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

unsigned mode(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class AIErrorLogTest : public testing::Test
{
protected:
    QString logPath() const { return AppState::shared().root + QStringLiteral("/ai-errors.log"); }

    TempHome home;
    const QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(9, 15, 2, 750), Qt::UTC);
};

TEST_F(AIErrorLogTest, AppendsEntriesToAPrivateFile)
{
    AIErrorLog::write(AIError{AIError::Kind::TooLarge, QStringLiteral("prompt 900001 chars")}, AppState::shared().root,
                      now);
    AIErrorLog::write(AIError{AIError::Kind::Offline, QString()}, AppState::shared().root, now.addSecs(60));

    EXPECT_EQ(readFile(logPath()), QByteArray("[2026-03-04T09:15:02Z] tooLarge\nprompt 900001 chars\n\n"
                                              "[2026-03-04T09:16:02Z] offline\n\n\n"));
    EXPECT_EQ(mode(logPath()), 0600u);
    EXPECT_EQ(mode(AppState::shared().root), 0700u);
}

TEST_F(AIErrorLogTest, RestartsOnlyPastTheLimit)
{
    const AIError error{AIError::Kind::Server, QStringLiteral("HTTP 503 ")};
    const QByteArray entry = AIErrorLog::entry(error, now);

    writeFile(logPath(), QByteArray(AIErrorLog::maxBytes, 'a'));
    AIErrorLog::write(error, AppState::shared().root, now);
    EXPECT_EQ(readFile(logPath()), QByteArray(AIErrorLog::maxBytes, 'a') + entry);

    writeFile(logPath(), QByteArray(AIErrorLog::maxBytes + 1, 'a'));
    AIErrorLog::write(error, AppState::shared().root, now);
    EXPECT_EQ(readFile(logPath()), entry);
}

TEST_F(AIErrorLogTest, WritesNothingWhenTheLogCannotBeOpened)
{
    // A folder in its place, and a link that would send the entries elsewhere.
    ASSERT_TRUE(QDir().mkpath(logPath() + QStringLiteral("/inside")));
    AIErrorLog::write(AIError{AIError::Kind::Other, QStringLiteral("x")}, AppState::shared().root, now);
    EXPECT_TRUE(QFileInfo(logPath()).isDir());
    EXPECT_TRUE(QDir(logPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).contains(QStringLiteral("inside")));
    ASSERT_TRUE(QDir(logPath()).removeRecursively());

    const QString elsewhere = home.path(QStringLiteral("elsewhere.txt"));
    writeFile(elsewhere, "keep");
    ASSERT_TRUE(QFile::link(elsewhere, logPath()));
    AIErrorLog::write(AIError{AIError::Kind::Other, QStringLiteral("x")}, AppState::shared().root, now);
    EXPECT_EQ(readFile(elsewhere), QByteArray("keep"));
}

TEST_F(AIErrorLogTest, ConcurrentWritersLeaveWholeEntries)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) {
                AIErrorLog::write(
                    AIError{AIError::Kind::Server, QStringLiteral("thread %1 write %2\nsecond line").arg(t).arg(i)});
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    const QString text = QString::fromUtf8(readFile(logPath()));
    static const QRegularExpression entry(QStringLiteral(
        "\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\] server\\nthread (\\d) write (\\d+)\\nsecond line\\n\\n"));
    qsizetype position = 0;
    QList<int> next(8, 0);
    int count = 0;
    while (position < text.size()) {
        const QRegularExpressionMatch match =
            entry.match(text, position, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        ASSERT_TRUE(match.hasMatch()) << "broken entry at " << position;
        const int thread = match.captured(1).toInt();
        // Each thread's entries land in the order it wrote them.
        EXPECT_EQ(match.captured(2).toInt(), next[thread]++);
        position = match.capturedEnd();
        ++count;
    }
    EXPECT_EQ(count, 800);
}

} // namespace
