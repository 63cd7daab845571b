#include "State/FileTree.h"

#include "QtPrinters.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace {

class FileTreeTest : public testing::Test
{
protected:
    QString path(const QString &relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
};

TEST_F(FileTreeTest, RemoveNeverFollowsALink)
{
    writeFile(path(QStringLiteral("user/keep.txt")), "user");
    writeFile(path(QStringLiteral("tree/a/file")), "x");
    QFile::link(path(QStringLiteral("user")), path(QStringLiteral("tree/a/link")));
    QFile::link(path(QStringLiteral("user")), path(QStringLiteral("top-link")));

    EXPECT_FALSE(FileTree::remove(path(QStringLiteral("top-link"))));
    EXPECT_FALSE(FileTree::remove(path(QStringLiteral("tree"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("tree"))));
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("top-link"))).isSymLink());
    EXPECT_EQ(readFile(path(QStringLiteral("user/keep.txt"))), "user");
    EXPECT_FALSE(FileTree::remove(path(QStringLiteral("absent"))));
}

TEST_F(FileTreeTest, CopySkipsNamesAtEveryDepthKeepsLinksAndGivesOwnerWrite)
{
    writeFile(path(QStringLiteral("src/a.py")), "a");
    writeFile(path(QStringLiteral("src/__pycache__/a.pyc")), "c");
    writeFile(path(QStringLiteral("src/sub/__pycache__/b.pyc")), "c");
    writeFile(path(QStringLiteral("src/sub/tool")), "#!/bin/sh\n");
    QFile::link(QStringLiteral("a.py"), path(QStringLiteral("src/sub/alias")));
    ::chmod(QFile::encodeName(path(QStringLiteral("src/a.py"))).constData(), 0444);
    ::chmod(QFile::encodeName(path(QStringLiteral("src/sub/tool"))).constData(), 0555);
    ::chmod(QFile::encodeName(path(QStringLiteral("src/sub"))).constData(), 0555);

    ASSERT_FALSE(
        FileTree::copy(path(QStringLiteral("src")), path(QStringLiteral("dst")), {QStringLiteral("__pycache__")}));
    ::chmod(QFile::encodeName(path(QStringLiteral("src/sub"))).constData(), 0755);

    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dst/__pycache__"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dst/sub/__pycache__"))));
    EXPECT_EQ(QFileInfo(path(QStringLiteral("dst/sub/alias"))).symLinkTarget(), path(QStringLiteral("dst/sub/a.py")));
    const auto mode = [this](const char *relative) {
        struct stat info
        {
        };
        ::lstat(QFile::encodeName(path(QString::fromUtf8(relative))).constData(), &info);
        return info.st_mode & 07777;
    };
    EXPECT_EQ(mode("dst/a.py"), 0644u);
    EXPECT_EQ(mode("dst/sub/tool"), 0755u);
    EXPECT_EQ(mode("dst/sub"), 0755u);
    EXPECT_TRUE(FileTree::copy(path(QStringLiteral("src")), path(QStringLiteral("dst"))));
}

struct ReplaceCase
{
    const char *name;
    bool targetIsFolder;
    bool targetIsLinkToUserFolder;
    bool sourceIsFolder;
};

TEST_F(FileTreeTest, ReplacePutsTheSourceInPlaceOfEveryKindOfEntry)
{
    writeFile(path(QStringLiteral("user/keep.txt")), "user");
    writeFile(path(QStringLiteral("source-file")), "new");
    writeFile(path(QStringLiteral("source-folder/inner")), "new");
    for (const ReplaceCase &c :
         {ReplaceCase{"file over file", false, false, false}, ReplaceCase{"folder over folder", true, false, true},
          ReplaceCase{"file over folder", true, false, false}, ReplaceCase{"folder over file", false, false, true},
          ReplaceCase{"folder over link", false, true, true}, ReplaceCase{"file over link", false, true, false}}) {
        const QString target = path(QStringLiteral("target"));
        if (c.targetIsLinkToUserFolder)
            QFile::link(path(QStringLiteral("user")), target);
        else if (c.targetIsFolder)
            writeFile(target + QStringLiteral("/old"), "old");
        else
            writeFile(target, "old");
        const QString source = path(c.sourceIsFolder ? QStringLiteral("source-folder") : QStringLiteral("source-file"));

        ASSERT_FALSE(FileTree::replace(source, target)) << c.name;

        EXPECT_FALSE(QFileInfo(target).isSymLink()) << c.name;
        EXPECT_EQ(readFile(c.sourceIsFolder ? target + QStringLiteral("/inner") : target), "new") << c.name;
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/old"))) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("source-file"), QStringLiteral("source-folder"), QStringLiteral("target"),
                               QStringLiteral("user")}))
            << c.name;
        EXPECT_EQ(QDir(path(QStringLiteral("user"))).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")})
            << c.name;
        FileTree::remove(target);
    }
}

// A script started while its folder is refreshed must find it: the name
// never goes missing, however often the folder is replaced.
TEST_F(FileTreeTest, ReplacedFolderNeverGoesMissing)
{
    for (int i = 0; i < 50; ++i)
        writeFile(path(QStringLiteral("source/file%1").arg(i)), QByteArray(4096, 'x'));
    const QString target = path(QStringLiteral("target"));
    ASSERT_FALSE(FileTree::copy(path(QStringLiteral("source")), target));
    const QByteArray probe = QFile::encodeName(target + QStringLiteral("/file0"));

    std::atomic<bool> done = false;
    std::atomic<int> misses = 0;
    std::atomic<int> looks = 0;
    std::thread watcher([&] {
        while (!done) {
            struct stat info
            {
            };
            if (::stat(probe.constData(), &info) != 0)
                ++misses;
            ++looks;
        }
    });
    for (int round = 0; round < 100; ++round)
        ASSERT_FALSE(FileTree::replace(path(QStringLiteral("source")), target));
    done = true;
    watcher.join();
    EXPECT_GT(looks.load(), 0);
    EXPECT_EQ(misses.load(), 0);
}

TEST_F(FileTreeTest, CopyNewRefusesAnExistingTargetAndLeavesNoTemporary)
{
    writeFile(path(QStringLiteral("source")), "new");
    writeFile(path(QStringLiteral("target")), "mine");
    EXPECT_TRUE(FileTree::copyNew(path(QStringLiteral("source")), path(QStringLiteral("target"))));
    EXPECT_EQ(readFile(path(QStringLiteral("target"))), "mine");
    EXPECT_FALSE(FileTree::copyNew(path(QStringLiteral("source")), path(QStringLiteral("fresh"))));
    EXPECT_EQ(readFile(path(QStringLiteral("fresh"))), "new");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("fresh"), QStringLiteral("source"), QStringLiteral("target")}));
}

TEST_F(FileTreeTest, MakeFoldersAcceptsExistingFoldersAndRefusesAFile)
{
    EXPECT_FALSE(FileTree::makeFolders(path(QStringLiteral("a/b/c"))));
    EXPECT_FALSE(FileTree::makeFolders(path(QStringLiteral("a/b/c"))));
    writeFile(path(QStringLiteral("file")), "x");
    const std::optional<FileTree::Error> error = FileTree::makeFolders(path(QStringLiteral("file/sub")));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message.contains(path(QStringLiteral("file")))) << error->message.toStdString();
}

} // namespace
