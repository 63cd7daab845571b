#pragma once

#include "Ledger/FileLock.h"
#include "WaitFor.h"

#include <QDir>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

// Holds a state folder's scheduler.lock from another process, as another
// pass would, for the holder's life: flock(1) keeps it while its command
// (cat) waits for the end of its input.
class HeldSchedulerLock
{
public:
    explicit HeldSchedulerLock(const QString &state)
    {
        QDir().mkpath(state);
        const QString lock = state + QStringLiteral("/scheduler.lock");
        m_holder.start(QStringLiteral("flock"), {lock, QStringLiteral("cat")});
        EXPECT_TRUE(m_holder.waitForStarted(30000)) << m_holder.errorString().toStdString();
        EXPECT_TRUE(waitFor([&lock] { return !FileLock::tryLock(lock).isHeld(); }));
    }
    ~HeldSchedulerLock()
    {
        m_holder.closeWriteChannel();
        if (!m_holder.waitForFinished(30000))
            m_holder.kill();
        m_holder.waitForFinished(30000);
    }
    HeldSchedulerLock(const HeldSchedulerLock &) = delete;
    HeldSchedulerLock &operator=(const HeldSchedulerLock &) = delete;

private:
    QProcess m_holder;
};
