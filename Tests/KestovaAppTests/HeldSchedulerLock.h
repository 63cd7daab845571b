#pragma once

#include "TestFiles.h"

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

// Holds a state folder's scheduler.lock, as another pass would, for the
// holder's life.
class HeldSchedulerLock
{
public:
    explicit HeldSchedulerLock(const QString &state)
    {
        writeFile(state + QStringLiteral("/scheduler.lock"), {});
        m_fd = ::open(QFile::encodeName(state + QStringLiteral("/scheduler.lock")).constData(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldSchedulerLock() { ::close(m_fd); }
    HeldSchedulerLock(const HeldSchedulerLock &) = delete;
    HeldSchedulerLock &operator=(const HeldSchedulerLock &) = delete;

private:
    int m_fd = -1;
};
