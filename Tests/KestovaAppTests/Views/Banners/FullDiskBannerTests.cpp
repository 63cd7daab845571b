#include "Views/Banners/FullDiskBannerModel.h"

#include "FullDisk.h"
#include "QtPrinters.h"
#include "SmallFileSystem.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A cache folder not made yet counts on its parent's disk; the sentence
// names that disk, goes once room is made there, and comes again when the
// disk fills while the banner is up.
TEST(FullDiskBanner, SaysTheDiskIsFullUntilThereIsRoomAgain)
{
    const QTemporaryDir folder;
    const SmallFileSystem disk(folder.path(), 4 * 1024 * 1024);
    if (disk.unavailable())
        GTEST_SKIP() << disk.unavailable()->toStdString();
    const QString filler = folder.filePath(QStringLiteral("filler"));
    writeFile(filler, QByteArray(3 * 1024 * 1024, 'x'));

    FullDiskBannerModel banner(folder.filePath(QStringLiteral(".cache")));
    EXPECT_TRUE(banner.shown());
    EXPECT_EQ(banner.sentence(), KVSupport::FullDisk::sentence(folder.path()));

    QSignalSpy changed(&banner, &FullDiskBannerModel::changed);
    ASSERT_TRUE(QFile::remove(filler));
    EXPECT_TRUE(waitFor([&] { return !banner.shown(); }, FullDiskBannerModel::recheckMilliseconds * 6));
    EXPECT_EQ(banner.sentence(), QString());
    EXPECT_EQ(changed.size(), 1);

    writeFile(filler, QByteArray(3 * 1024 * 1024, 'x'));
    EXPECT_TRUE(waitFor([&] { return banner.shown(); }, FullDiskBannerModel::roomyRecheckMilliseconds * 4));
    EXPECT_EQ(banner.sentence(), KVSupport::FullDisk::sentence(folder.path()));
    EXPECT_EQ(changed.size(), 2);
}

} // namespace
