#include "RecordingNaming.h"

#include "FileSystemAccess.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(RecordingNaming, BaseNameInTheGivenZone)
{
    const QDateTime instant(QDate(2024, 5, 14), QTime(7, 30, 59), Qt::UTC);
    EXPECT_EQ(RecordingNaming::baseName(instant, QTimeZone::utc()), QStringLiteral("2024-05-14_0730"));
    EXPECT_EQ(RecordingNaming::baseName(instant, QTimeZone(2 * 3600)), QStringLiteral("2024-05-14_0930"));
    EXPECT_EQ(RecordingNaming::baseName(instant, QTimeZone(-8 * 3600)), QStringLiteral("2024-05-13_2330"));
    EXPECT_EQ(RecordingNaming::baseName(QDateTime(QDate(987, 1, 5), QTime(3, 7), Qt::UTC), QTimeZone::utc()),
              QStringLiteral("0987-01-05_0307"));
}

class RecordingNamingUnique : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    void touch(const QString &name)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString next(const QTime &time)
    {
        return RecordingNaming::uniqueBaseName(QDateTime(QDate(2024, 5, 14), time, Qt::UTC), m_dir.path(),
                                               QTimeZone::utc(), m_fileSystem);
    }

    QTemporaryDir m_dir;
    FileSystemAccess m_fileSystem;
};

TEST_F(RecordingNamingUnique, SameMinuteGetsACounter)
{
    EXPECT_EQ(next(QTime(9, 30, 59)), QStringLiteral("2024-05-14_0930"));
    touch(QStringLiteral("2024-05-14_0930.mov"));
    EXPECT_EQ(next(QTime(9, 30, 1)), QStringLiteral("2024-05-14_0930-2"));
}

TEST_F(RecordingNamingUnique, AnyOfTheThreeFilesTakesAName)
{
    touch(QStringLiteral("2024-05-14_0930.json"));
    touch(QStringLiteral("2024-05-14_0930-2.mp4"));
    EXPECT_EQ(next(QTime(9, 30)), QStringLiteral("2024-05-14_0930-3"));

    // A folder in the way counts too; other extensions do not.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("2024-05-14_0930-3.mov")));
    touch(QStringLiteral("2024-05-14_0930-4.wav"));
    EXPECT_EQ(next(QTime(9, 30)), QStringLiteral("2024-05-14_0930-4"));
}

} // namespace
