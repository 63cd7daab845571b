#include "RecorderAgent/DiskFileOps.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DiskFiles : public ::testing::Test
{
protected:
    QString at(const QString &relative) const { return dir.filePath(relative); }

    void write(const QString &relative, const QByteArray &data)
    {
        QFile file(at(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    QTemporaryDir dir;
    DiskFileOps fm;
};

TEST_F(DiskFiles, AMoveNeverReplacesWhatIsThere)
{
    write(QStringLiteral("a"), "old");
    write(QStringLiteral("b"), "kept");
    const std::optional<RenameMigration::FileError> error =
        fm.moveWithoutReplacing(at(QStringLiteral("a")), at(QStringLiteral("b")));
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->description.isEmpty());
    EXPECT_EQ(fm.readSidecar(at(QStringLiteral("b"))), QByteArray("kept"));

    EXPECT_FALSE(fm.moveWithoutReplacing(at(QStringLiteral("a")), at(QStringLiteral("c"))));
    EXPECT_EQ(fm.readSidecar(at(QStringLiteral("c"))), QByteArray("old"));
    EXPECT_FALSE(fm.exists(at(QStringLiteral("a"))));
}

TEST_F(DiskFiles, FoldersLinksAndListings)
{
    EXPECT_FALSE(fm.createDirectories(at(QStringLiteral("x/y/z"))));
    EXPECT_TRUE(fm.isDirectory(at(QStringLiteral("x/y/z"))));
    write(QStringLiteral("x/y/.hidden"), "h");
    QStringList names = fm.list(at(QStringLiteral("x/y"))).value();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral(".hidden"), QStringLiteral("z")}));
    EXPECT_FALSE(fm.list(at(QStringLiteral("missing"))));
    EXPECT_TRUE(fm.createDirectories(at(QStringLiteral("x/y/.hidden/sub"))));

    EXPECT_TRUE(fm.removeEmptyDirectory(at(QStringLiteral("x/y"))));
    EXPECT_FALSE(fm.removeEmptyDirectory(at(QStringLiteral("x/y/z"))));

    EXPECT_FALSE(fm.createSymlink(at(QStringLiteral("link")), QStringLiteral("x/y/.hidden")));
    EXPECT_EQ(fm.symlinkTarget(at(QStringLiteral("link"))), QStringLiteral("x/y/.hidden"));
    EXPECT_FALSE(fm.symlinkTarget(at(QStringLiteral("x/y/.hidden"))));
    EXPECT_TRUE(fm.exists(at(QStringLiteral("link"))));
    EXPECT_TRUE(fm.modificationTime(at(QStringLiteral("link"))));

    EXPECT_FALSE(fm.createSymlink(at(QStringLiteral("temp")), QStringLiteral("/nowhere")));
    EXPECT_FALSE(fm.renameReplacing(at(QStringLiteral("temp")), at(QStringLiteral("link"))));
    EXPECT_EQ(fm.symlinkTarget(at(QStringLiteral("link"))), QStringLiteral("/nowhere"));
    EXPECT_FALSE(fm.exists(at(QStringLiteral("link"))));
    EXPECT_FALSE(fm.removeFile(at(QStringLiteral("link"))));
}

TEST_F(DiskFiles, MigrationOnDisk)
{
    const QString oldDir = at(QStringLiteral("Videos/TarvelRecorder"));
    const QString newDir = at(QStringLiteral("Videos/Kestova"));
    const QString jobs = at(QStringLiteral("workspace/jobs"));
    ASSERT_TRUE(QDir().mkpath(oldDir) && QDir().mkpath(newDir) && QDir().mkpath(jobs + QStringLiteral("/s")));
    write(QStringLiteral("Videos/Kestova/s.mp4"), "new");
    write(QStringLiteral("Videos/TarvelRecorder/s.mp4"), "old");
    write(QStringLiteral("Videos/TarvelRecorder/s.json"),
          "{\"path\": \"" + oldDir.toUtf8() + "/s.mp4\", \"endedAt\": 1}");
    write(QStringLiteral("Videos/TarvelRecorder/.DS_Store"), "");
    ASSERT_FALSE(fm.createSymlink(jobs + QStringLiteral("/s/src.mp4"), oldDir + QStringLiteral("/s.mp4")));

    // Written just now, the ended sidecar does not hold the move back.
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(300);
    QStringList lines;
    const RenameMigration::Log log = [&](const QString &line) { lines.append(line); };
    const RenameMigration::RecordingsOutcome outcome = RenameMigration::moveRecordings(oldDir, newDir, now, fm, log);
    EXPECT_EQ(outcome.count, 2);
    EXPECT_TRUE(outcome.removedOldDir);
    EXPECT_EQ(fm.readSidecar(newDir + QStringLiteral("/s.mp4")), QByteArray("new"));
    EXPECT_EQ(fm.readSidecar(newDir + QStringLiteral("/s-2.mp4")), QByteArray("old"));
    EXPECT_TRUE(fm.readSidecar(newDir + QStringLiteral("/s-2.json"))->contains(newDir.toUtf8() + "/s.mp4"));
    EXPECT_FALSE(QFileInfo::exists(oldDir));

    EXPECT_EQ(RenameMigration::repointSymlinks(jobs, oldDir, newDir, outcome.renamed, fm, log), 1);
    EXPECT_EQ(fm.symlinkTarget(jobs + QStringLiteral("/s/src.mp4")), newDir + QStringLiteral("/s-2.mp4"));
    EXPECT_EQ(fm.list(jobs + QStringLiteral("/s"))->size(), 1);
}

} // namespace
