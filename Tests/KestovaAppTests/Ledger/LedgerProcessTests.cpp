// The ledger and scheduler locks between real processes (ledger-helper).

#include "Ledger/FileLock.h"
#include "Ledger/LedgerFile.h"

#include "QtPrinters.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <future>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One helper process, killed when the test ends.
class Helper
{
public:
    explicit Helper(const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(KESTOVA_LEDGER_HELPER), arguments);
    }
    ~Helper()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    // Waits for the helper to say it holds its lock.
    bool locked()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        return m_process.readLine().trimmed() == "locked";
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    // Exit code, or -1 when it did not finish normally in time.
    int finish()
    {
        if (!m_process.waitForFinished(120000) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        if (m_process.exitCode() != 0)
            ADD_FAILURE() << m_process.readAllStandardError().toStdString();
        return m_process.exitCode();
    }

private:
    QProcess m_process;
};

class LedgerProcessTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/state");
};

TEST_F(LedgerProcessTest, EightProcessesLoseNoChange)
{
    std::vector<std::unique_ptr<Helper>> helpers;
    for (int n = 0; n < 8; ++n) {
        helpers.push_back(std::make_unique<Helper>(
            QStringList{QStringLiteral("mutate"), root, QStringLiteral("p%1").arg(n), QStringLiteral("100")}));
    }
    for (const auto &helper : helpers)
        EXPECT_EQ(helper->finish(), 0);

    const LedgerFile::Loaded loaded = LedgerFile::read(root);
    ASSERT_EQ(loaded.state, LedgerFile::Loaded::State::read) << loaded.error.toStdString();
    EXPECT_EQ(loaded.ledger.reels.size(), 800);
    for (int n = 0; n < 8; ++n) {
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(loaded.ledger.entry(QStringLiteral("p%1/%2").arg(n).arg(i)).review, ReviewState::approved);
    }
}

TEST_F(LedgerProcessTest, AChangeWaitsForTheHolderAndAKilledHolderLeavesNoLock)
{
    Helper holder({QStringLiteral("hold-ledger"), root});
    ASSERT_TRUE(holder.locked());
    EXPECT_FALSE(FileLock::tryLock(LedgerFile::lockPath(root)));

    auto change = std::async(std::launch::async, [this] {
        return LedgerFile::mutate(
                   root,
                   [](ReelLedger &ledger) { ledger.approve(QStringLiteral("k"), QDateTime::currentDateTimeUtc()); })
            .outcome.kind;
    });
    EXPECT_EQ(change.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    holder.kill();
    ASSERT_EQ(change.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(change.get(), LedgerFile::Outcome::Kind::written);
    EXPECT_TRUE(FileLock::tryLock(LedgerFile::lockPath(root)));
}

TEST_F(LedgerProcessTest, SchedulerLockHeldElsewhereAnswersAtOnce)
{
    Helper holder({QStringLiteral("hold-scheduler"), root});
    ASSERT_TRUE(holder.locked());
    QElapsedTimer clock;
    clock.start();
    const FileLock attempt = FileLock::tryLock(root + QStringLiteral("/scheduler.lock"));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(attempt);
    EXPECT_EQ(attempt.errorCode(), EWOULDBLOCK);
}

TEST_F(LedgerProcessTest, AcquireSchedulerGivesUpAfterItsTimeout)
{
    Helper holder({QStringLiteral("hold-scheduler"), root});
    ASSERT_TRUE(holder.locked());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(FileLock::acquireScheduler(root, 3));
    EXPECT_GE(clock.elapsed(), 3000);
    EXPECT_LE(clock.elapsed(), 4500);
}

TEST_F(LedgerProcessTest, AcquireSchedulerTakesTheLockSoonAfterTheRelease)
{
    Helper holder({QStringLiteral("hold-scheduler"), root});
    ASSERT_TRUE(holder.locked());
    auto acquired = std::async(std::launch::async, [this] {
        FileLock lock = FileLock::acquireScheduler(root, 30);
        return std::pair{lock.isHeld(), std::chrono::steady_clock::now()};
    });
    // Let it fail a first try or two, then release.
    EXPECT_EQ(acquired.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout);
    holder.kill();
    const auto released = std::chrono::steady_clock::now();
    const auto [held, at] = acquired.get();
    EXPECT_TRUE(held);
    EXPECT_LE(at - released, std::chrono::milliseconds(2000));
}

TEST(FileLock, ThreadsOfOneProcessExcludeEachOtherAndAZeroTimeoutTriesOnce)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/state");
    FileLock first = FileLock::acquireScheduler(root, 0);
    ASSERT_TRUE(first);
    auto other = std::async(std::launch::async, [&root] {
        return FileLock::acquireScheduler(root, 0, std::chrono::milliseconds(10)).isHeld();
    });
    EXPECT_FALSE(other.get());

    FileLock moved = std::move(first);
    EXPECT_FALSE(first.isHeld());
    EXPECT_TRUE(moved.isHeld());
    moved = FileLock();
    EXPECT_TRUE(FileLock::tryLock(root + QStringLiteral("/scheduler.lock")));
}

} // namespace
