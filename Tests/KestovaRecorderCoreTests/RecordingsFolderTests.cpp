#include "RecordingsFolder.h"

#include "FileSystemAccess.h"
#include "QtPrinters.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, qsizetype size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

TEST(RecordingsFolder, DefaultRootIsKestovaInTheVideosFolder)
{
    TempHome home;
    EXPECT_EQ(RecordingsFolder::defaultRoot(), home.videos() + QStringLiteral("/Kestova"));
}

TEST(RecordingsFolder, FileLocations)
{
    const RecordingsFolder folder{.root = QStringLiteral("/v/Kestova")};
    EXPECT_EQ(folder.movURL(QStringLiteral("B")), QStringLiteral("/v/Kestova/B.mov"));
    EXPECT_EQ(folder.mp4URL(QStringLiteral("B")), QStringLiteral("/v/Kestova/B.mp4"));
    EXPECT_EQ(folder.sidecarURL(QStringLiteral("B")), QStringLiteral("/v/Kestova/B.json"));
}

TEST(RecordingsFolder, CreateIfNeeded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FileSystemAccess fileSystem;
    const RecordingsFolder folder{.root = dir.filePath(QStringLiteral("Videos/Kestova"))};
    EXPECT_EQ(folder.createIfNeeded(fileSystem), std::nullopt);
    EXPECT_TRUE(QFileInfo(folder.root).isDir());
    EXPECT_EQ(folder.createIfNeeded(fileSystem), std::nullopt);

    writeFile(dir.filePath(QStringLiteral("plain")), 1);
    const RecordingsFolder blocked{.root = dir.filePath(QStringLiteral("plain"))};
    EXPECT_TRUE(blocked.createIfNeeded(fileSystem).has_value());
}

// Only the visible files directly in the folder count: no hidden files, no
// folders and nothing inside them.
TEST(RecordingsFolder, TotalSizeIsFlatAndSkipsHiddenFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FileSystemAccess fileSystem;
    const RecordingsFolder folder{.root = dir.path()};
    EXPECT_EQ(folder.totalSizeBytes(fileSystem), 0);

    writeFile(dir.filePath(QStringLiteral("a.mp4")), 3000);
    writeFile(dir.filePath(QStringLiteral("a.json")), 500);
    writeFile(dir.filePath(QStringLiteral(".hidden")), 7000);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    writeFile(dir.filePath(QStringLiteral("sub/inner.mov")), 9000);
    EXPECT_EQ(folder.totalSizeBytes(fileSystem), 3500);

    const RecordingsFolder missing{.root = dir.filePath(QStringLiteral("missing"))};
    EXPECT_EQ(missing.totalSizeBytes(fileSystem), 0);
}

} // namespace
