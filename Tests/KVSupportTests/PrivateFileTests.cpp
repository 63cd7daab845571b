#include "FileSizeLimit.h"
#include "PrivateFile.h"
#include "RecordingsFolder.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KVSupport;

namespace {

// What fsync was asked to sync, in order: "folder <path>" or "file <path>
// (<size> bytes)", kept by this test program's own fsync below.
QMutex syncsMutex;
QStringList syncs;

} // namespace

// Stands in front of the C library's fsync for this test program, records
// the call and forwards it.
extern "C" int fsync(int fd)
{
    static const auto forward = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    char target[PATH_MAX] = {};
    struct stat info
    {
    };
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    if (::readlink(link.constData(), target, sizeof target - 1) > 0 && ::fstat(fd, &info) == 0) {
        QMutexLocker lock(&syncsMutex);
        syncs.append(S_ISDIR(info.st_mode) ? QStringLiteral("folder ") + QString::fromLocal8Bit(target)
                                           : QStringLiteral("file (%1 bytes)").arg(info.st_size));
    }
    return forward(fd);
}

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(PrivateFile, WritesOwnerOnlyFileInOwnerOnlyFolders)
{
    TempHome home;
    const QString file = home.path(QStringLiteral("a/b/state.json"));
    ASSERT_FALSE(PrivateFile::write("{}", file));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(home.path(QStringLiteral("a/b"))), 0700u);
    EXPECT_EQ(modeOf(home.path(QStringLiteral("a"))), 0700u);
    EXPECT_EQ(entries(home.path(QStringLiteral("a/b"))), QStringList{QStringLiteral("state.json")});

    ASSERT_FALSE(PrivateFile::write(QByteArray(), file));
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST(PrivateFile, SyncsTheFileThenTheFolderThatHoldsTheRename)
{
    TempHome home;
    const QString folder = home.path(QStringLiteral("state"));
    {
        QMutexLocker lock(&syncsMutex);
        syncs.clear();
    }
    ASSERT_FALSE(PrivateFile::write("12345", folder + QStringLiteral("/x.json")));
    QMutexLocker lock(&syncsMutex);
    EXPECT_EQ(syncs, (QStringList{QStringLiteral("file (5 bytes)"),
                                  QStringLiteral("folder ") + QFileInfo(folder).canonicalFilePath()}));
}

TEST(PrivateFile, NarrowsAWideFolderAndIgnoresLeftoverTemporaries)
{
    TempHome home;
    const QString folder = home.path(QStringLiteral("state"));
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QFile leftover(folder + QStringLiteral("/.x.json.LEFTOVER"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    ASSERT_FALSE(PrivateFile::write("new", folder + QStringLiteral("/x.json")));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(QFile::exists(leftover.fileName()));
    QFile written(folder + QStringLiteral("/x.json"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("new"));
}

TEST(PrivateFile, FailsWithoutLeavingAnythingWhenTheFolderCannotBeMade)
{
    TempHome home;
    QFile blocker(home.path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto error = PrivateFile::write("x", home.path(QStringLiteral("blocker/state/x.json")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ENOTDIR);
    EXPECT_FALSE(error->message.isEmpty());
}

TEST(PrivateFile, RenameFailureRemovesTheTemporaryFile)
{
    TempHome home;
    const QString folder = home.path(QStringLiteral("state"));
    QDir().mkpath(folder + QStringLiteral("/target.json")); // a folder stands where the file goes
    QFile inner(folder + QStringLiteral("/target.json/keep"));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();
    const auto error = PrivateFile::write("x", folder + QStringLiteral("/target.json"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, EISDIR);
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("target.json")});
}

TEST(PrivateFile, AFailedWriteGivesTheSystemsReasonAndKeepsTheOldFile)
{
    TempHome home;
    const QString file = home.path(QStringLiteral("state/x.json"));
    ASSERT_FALSE(PrivateFile::write("old", file));
    const auto error = [&] {
        const FileSizeLimit limit(4);
        return PrivateFile::write("a longer text", file);
    }();

    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, EFBIG);
    EXPECT_TRUE(error->message.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG)))) << error->message.toStdString();
    EXPECT_EQ(entries(home.path(QStringLiteral("state"))), QStringList{QStringLiteral("x.json")});
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
}

TEST(RecordingsFolder, IsTheVideosFolderPlusKestova)
{
    TempHome home;
    EXPECT_EQ(RecordingsFolder::path(), home.videos() + QStringLiteral("/Kestova"));
}
