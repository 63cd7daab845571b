#include "DamagedFile.h"
#include "TempHome.h"
#include "TestFiles.h"

#include "QtPrinters.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace KVSupport;

TEST(DamagedFile, SetAsideNeverReplacesAnEarlierOne)
{
    TempHome home;
    const QString path = home.path(QStringLiteral("state/offloaded.json"));
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 7, 9), QTimeZone(3600)); // 13:07:09 UTC
    const QString expected = path + QStringLiteral(".damaged-20260305T130709Z");

    const char *const texts[] = {"first", "second", "third"};
    for (const char *text : texts) {
        writeFile(path, text);
        const DamagedFile::SetAside aside = DamagedFile::setAside(path, now);
        ASSERT_FALSE(aside.error) << aside.error->message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(readFile(aside.path), QByteArray(text));
    }
    EXPECT_EQ(readFile(expected), QByteArray("first"));
    EXPECT_EQ(readFile(expected + QStringLiteral("-2")), QByteArray("second"));
    EXPECT_EQ(readFile(expected + QStringLiteral("-3")), QByteArray("third"));

    const DamagedFile::SetAside missing = DamagedFile::setAside(path, now);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code, ENOENT);
    EXPECT_TRUE(missing.path.isEmpty());
}
