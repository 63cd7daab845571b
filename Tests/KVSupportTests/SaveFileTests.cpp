#include "SaveFile.h"

#include "FileSizeLimit.h"
#include "FullDisk.h"
#include "SmallFileSystem.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// The bytes of a save that the disk refuses sit in the file's buffer until
// the commit: the old file must stay whole and the commit must fail, where
// Qt's own commit put an empty file in its place. The reason is the
// system's, not Qt's "Unknown error" for a write that stopped part way.
TEST(SaveFile, ASaveWhoseBytesCantBeWrittenKeepsTheOldFile)
{
    TempHome home;
    const QString folder = home.path(QStringLiteral("saves"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/state.json");

    ASSERT_FALSE(KVSupport::SaveFile::write(path, "{\"old\": true}"));
    ASSERT_EQ(contents(path), QByteArray("{\"old\": true}"));

    {
        const FileSizeLimit full(64);
        const std::optional<KVSupport::SaveFile::Failure> failure =
            KVSupport::SaveFile::write(path, QByteArray(347, 'x'));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, QString::fromLocal8Bit(std::strerror(EFBIG)));
    }
    EXPECT_EQ(contents(path), QByteArray("{\"old\": true}"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("state.json")})
        << "no temporary file is left";
}

// On a full disk the user reads the disk's sentence with the file's folder.
TEST(SaveFile, AFullDiskIsToldWithTheFolder)
{
    TempHome home;
    const QString folder = home.path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const SmallFileSystem disk(folder, 64 * 1024);
    if (disk.unavailable())
        GTEST_SKIP() << disk.unavailable()->toStdString();
    const QString path = folder + QStringLiteral("/posts.json");
    ASSERT_FALSE(KVSupport::SaveFile::write(path, "[]"));

    const std::optional<KVSupport::SaveFile::Failure> failure =
        KVSupport::SaveFile::write(path, QByteArray(200 * 1024, 'x'));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, KVSupport::FullDisk::sentence(folder));
    EXPECT_EQ(contents(path), QByteArray("[]"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("posts.json")});
}
