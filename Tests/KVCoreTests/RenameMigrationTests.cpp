#include "RenameMigration.h"

#include "FakeFileOps.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using RenameMigration::Move;
using RenameMigration::RecordingsOutcome;

const QString oldDir = QStringLiteral("/home/u/Videos/TarvelRecorder");
const QString newDir = QStringLiteral("/home/u/Videos/Kestova");
const QString jobsDir = QStringLiteral("/ws/jobs");
const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
const QDateTime longAgo = now.addDays(-3);

QString inOld(const QString &name)
{
    return oldDir + u'/' + name;
}
QString inNew(const QString &name)
{
    return newDir + u'/' + name;
}

class Migration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fm.folder(QStringLiteral("/home/u/Videos"));
        fm.folder(oldDir);
    }

    RecordingsOutcome move() { return RenameMigration::moveRecordings(oldDir, newDir, now, fm, logger()); }

    RenameMigration::Log logger()
    {
        return [this](const QString &line) { lines.append(line); };
    }

    FakeFileOps fm;
    QStringList lines;
};

TEST_F(Migration, NothingToDoWithoutAnOldFolder)
{
    fm.nodes.remove(oldDir);
    EXPECT_EQ(move().kind, RecordingsOutcome::Kind::NothingToDo);
    fm.file(oldDir);
    EXPECT_EQ(move().kind, RecordingsOutcome::Kind::NothingToDo);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(fm.exists(newDir));
}

TEST_F(Migration, FreshRecordingFilesDeferTheMove)
{
    struct Case
    {
        const char *name;
        int ageSeconds;
        const char *content;
        bool deferred;
    };
    const Case cases[] = {
        {"a.mov", 119, "", true},
        {"a.mov", 120, "", false},
        {"a.MP4", 10, "", true},
        {"a.mp4", -30, "", true}, // changed "after" now
        {"a.json", 10, R"({"endedAt": "2025-03-01T11:59:00Z"})", false},
        {"a.json", 10, R"({"endedAt": null})", true},
        {"a.json", 10, R"({"startedAt": "2025-03-01T11:59:00Z"})", true},
        {"a.json", 10, "not json", true},
        {"a.m4a", 10, "", false},
        {"a.txt", 10, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.ageSeconds);
        FakeFileOps folder;
        folder.folder(oldDir);
        folder.file(inOld(QString::fromLatin1(c.name)), c.content, now.addSecs(-c.ageSeconds));
        EXPECT_EQ(RenameMigration::recordingInProgress(oldDir, now, folder), c.deferred);
    }
    EXPECT_FALSE(RenameMigration::recordingInProgress(QStringLiteral("/missing"), now, fm));

    fm.file(inOld(QStringLiteral("a.mov")), {}, now.addSecs(-5));
    EXPECT_EQ(move().kind, RecordingsOutcome::Kind::Deferred);
    EXPECT_EQ(lines, QStringList{QStringLiteral("recordings: recording in progress in %1; deferred").arg(oldDir)});
    EXPECT_TRUE(fm.exists(inOld(QStringLiteral("a.mov"))));
    EXPECT_FALSE(fm.exists(newDir));
}

TEST_F(Migration, TakenNamesMoveTheWholeGroupToTheNextFreeSuffix)
{
    fm.folder(newDir);
    fm.file(inNew(QStringLiteral("2025-03-01_1015.mp4")));
    fm.file(inOld(QStringLiteral("2025-03-01_1015.mp4")), {}, longAgo);
    fm.file(inOld(QStringLiteral("2025-03-01_1015.json")), R"({"endedAt": "x"})", longAgo);
    fm.file(inOld(QStringLiteral("2025-03-02_0900.mp4")), {}, longAgo);
    fm.file(inOld(QStringLiteral(".DS_Store")));

    const RecordingsOutcome outcome = move();

    const QMap<QString, QString> renamed{
        {QStringLiteral("2025-03-01_1015.json"), QStringLiteral("2025-03-01_1015-2.json")},
        {QStringLiteral("2025-03-01_1015.mp4"), QStringLiteral("2025-03-01_1015-2.mp4")},
    };
    EXPECT_EQ(outcome, (RecordingsOutcome{.kind = RecordingsOutcome::Kind::Moved,
                                          .count = 3,
                                          .renamed = renamed,
                                          .failed = {},
                                          .removedOldDir = true}));
    EXPECT_TRUE(fm.exists(inNew(QStringLiteral("2025-03-01_1015-2.json"))));
    EXPECT_TRUE(fm.exists(inNew(QStringLiteral("2025-03-02_0900.mp4"))));
    EXPECT_FALSE(fm.exists(oldDir));
    EXPECT_EQ(lines,
              (QStringList{
                  QStringLiteral("recordings: name taken, kept both: 2025-03-01_1015.json -> 2025-03-01_1015-2.json"),
                  QStringLiteral("recordings: name taken, kept both: 2025-03-01_1015.mp4 -> 2025-03-01_1015-2.mp4"),
                  QStringLiteral("recordings: moved 3 item(s) to %1; 0 failed; old folder removed").arg(newDir),
              }));
}

TEST_F(Migration, PlansNeverShareADestination)
{
    fm.folder(newDir);
    fm.file(inNew(QStringLiteral("A.mp4")));
    fm.file(inNew(QStringLiteral("A-2.json")));
    fm.file(inOld(QStringLiteral("A.mp4")));
    fm.file(inOld(QStringLiteral("A.json")));
    fm.file(inOld(QStringLiteral("A-2.mp4")));
    fm.file(inOld(QStringLiteral("notes")));
    fm.folder(inOld(QStringLiteral("parts.d")));

    EXPECT_EQ(RenameMigration::planMoves(oldDir, newDir, fm),
              (QList<Move>{
                  {inOld(QStringLiteral("A.json")), inNew(QStringLiteral("A-3.json"))},
                  {inOld(QStringLiteral("A.mp4")), inNew(QStringLiteral("A-3.mp4"))},
                  {inOld(QStringLiteral("A-2.mp4")), inNew(QStringLiteral("A-2.mp4"))},
                  {inOld(QStringLiteral("notes")), inNew(QStringLiteral("notes"))},
                  {inOld(QStringLiteral("parts.d")), inNew(QStringLiteral("parts.d"))},
              }));

    // A later group whose own name was planned for an earlier group moves on too.
    fm.nodes.remove(inNew(QStringLiteral("A-2.json")));
    const QList<Move> plan = RenameMigration::planMoves(oldDir, newDir, fm);
    EXPECT_EQ(plan[2], (Move{inOld(QStringLiteral("A-2.mp4")), inNew(QStringLiteral("A-2-2.mp4"))}));
}

TEST_F(Migration, FailuresAreLoggedAndKeepTheOldFolder)
{
    fm.file(inOld(QStringLiteral("a.mp4")), {}, longAgo);
    fm.file(inOld(QStringLiteral("b.mp4")), {}, longAgo);
    fm.failMove.insert(inOld(QStringLiteral("a.mp4")));

    const RecordingsOutcome outcome = move();

    EXPECT_EQ(outcome.count, 1);
    EXPECT_EQ(outcome.failed, QStringList{QStringLiteral("a.mp4")});
    EXPECT_FALSE(outcome.removedOldDir);
    EXPECT_TRUE(fm.exists(inOld(QStringLiteral("a.mp4"))));
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("recordings: FAILED to move a.mp4: Operation not permitted"),
                         QStringLiteral("recordings: moved 1 item(s) to %1; 1 failed; old folder kept").arg(newDir),
                     }));
}

TEST_F(Migration, AnUncreatableNewFolderStopsBeforeAnyMove)
{
    fm.file(inOld(QStringLiteral("a.mp4")), {}, longAgo);
    fm.failCreate.insert(newDir);

    EXPECT_EQ(move(), (RecordingsOutcome{.kind = RecordingsOutcome::Kind::Moved,
                                         .count = 0,
                                         .renamed = {},
                                         .failed = {QStringLiteral("<create Kestova>")},
                                         .removedOldDir = false}));
    EXPECT_EQ(lines, QStringList{QStringLiteral("recordings: couldn't create %1: Permission denied").arg(newDir)});
    EXPECT_TRUE(fm.exists(inOld(QStringLiteral("a.mp4"))));
}

TEST_F(Migration, AnOldFolderWithOnlyJunkIsRemoved)
{
    fm.file(inOld(QStringLiteral(".DS_Store")));
    EXPECT_EQ(
        move(),
        (RecordingsOutcome{
            .kind = RecordingsOutcome::Kind::Moved, .count = 0, .renamed = {}, .failed = {}, .removedOldDir = true}));
    EXPECT_EQ(
        lines,
        QStringList{QStringLiteral("recordings: moved 0 item(s) to %1; 0 failed; old folder removed").arg(newDir)});
}

TEST_F(Migration, AFileArrivingBeforeTheRemovalIsKept)
{
    fm.file(inOld(QStringLiteral(".DS_Store")));
    fm.afterList = [this](const QString &folder) {
        if (folder == oldDir && !fm.exists(inOld(QStringLiteral("late.mov"))))
            fm.file(inOld(QStringLiteral("late.mov")), "data");
    };
    EXPECT_FALSE(RenameMigration::removeIfEmpty(oldDir, fm));
    EXPECT_EQ(fm.readSidecar(inOld(QStringLiteral("late.mov"))), QByteArray("data"));
}

TEST_F(Migration, MovedSidecarsNameTheNewFolder)
{
    const QByteArray plain =
        "{\n  \"file\" : \"" + oldDir.toUtf8() + "/a.mp4\",\n  \"dir\" : \"" + oldDir.toUtf8() + "\"\n}";
    QByteArray escapedOld = oldDir.toUtf8();
    escapedOld.replace("/", "\\/");
    QByteArray escapedNew = newDir.toUtf8();
    escapedNew.replace("/", "\\/");
    fm.file(inOld(QStringLiteral("a.json")), plain + "\n\"" + escapedOld + "\\/a.mp4\"", longAgo);
    fm.file(inOld(QStringLiteral("b.json")), R"({"endedAt": "2025-03-01T11:00:00Z"})", longAgo);

    move();

    EXPECT_EQ(fm.readSidecar(inNew(QStringLiteral("a.json"))), "{\n  \"file\" : \"" + newDir.toUtf8() +
                                                            "/a.mp4\",\n  \"dir\" : \"" + oldDir.toUtf8() +
                                                            "\"\n}\n\"" + escapedNew + "\\/a.mp4\"");
    EXPECT_EQ(fm.writes, 1); // b.json held no path and was left alone
}

class Symlinks : public Migration
{
protected:
    void SetUp() override
    {
        Migration::SetUp();
        fm.folder(newDir);
        fm.folder(jobsDir);
        fm.folder(jobsDir + QStringLiteral("/A"));
        fm.file(inNew(QStringLiteral("A-2.mp4")));
        fm.file(inNew(QStringLiteral("B.mp4")));
    }

    qint64 repoint()
    {
        return RenameMigration::repointSymlinks(jobsDir, oldDir + QStringLiteral("/."), newDir, renamed, fm, logger());
    }

    const QMap<QString, QString> renamed{{QStringLiteral("A.mp4"), QStringLiteral("A-2.mp4")}};
};

TEST_F(Symlinks, LinksIntoTheOldFolderFollowTheirRecording)
{
    fm.link(jobsDir + QStringLiteral("/A/src.mp4"), oldDir + QStringLiteral("/A.mp4"));
    fm.link(jobsDir + QStringLiteral("/A/rel.mp4"), QStringLiteral("../../../home/u/Videos/TarvelRecorder/B.mp4"));
    fm.link(jobsDir + QStringLiteral("/A/gone.mp4"), oldDir + QStringLiteral("/C.mp4"));
    fm.link(jobsDir + QStringLiteral("/A/elsewhere.mp4"), QStringLiteral("/tmp/B.mp4"));
    fm.folder(jobsDir + QStringLiteral("/A/cut"));
    fm.link(jobsDir + QStringLiteral("/A/cut/deep.mp4"), oldDir + QStringLiteral("/B.mp4"));

    EXPECT_EQ(repoint(), 2);
    EXPECT_EQ(fm.symlinkTarget(jobsDir + QStringLiteral("/A/src.mp4")), inNew(QStringLiteral("A-2.mp4")));
    EXPECT_EQ(fm.symlinkTarget(jobsDir + QStringLiteral("/A/rel.mp4")), inNew(QStringLiteral("B.mp4")));
    EXPECT_EQ(fm.symlinkTarget(jobsDir + QStringLiteral("/A/gone.mp4")), oldDir + QStringLiteral("/C.mp4"));
    EXPECT_EQ(fm.symlinkTarget(jobsDir + QStringLiteral("/A/elsewhere.mp4")), QStringLiteral("/tmp/B.mp4"));
    EXPECT_EQ(fm.symlinkTarget(jobsDir + QStringLiteral("/A/cut/deep.mp4")), oldDir + QStringLiteral("/B.mp4"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("symlinks: repointed 2 link(s) into %1").arg(newDir)});
    EXPECT_EQ(fm.list(jobsDir + QStringLiteral("/A"))->size(), 5); // no temporary link left behind
}

TEST_F(Symlinks, AFailedRepointKeepsTheOldLink)
{
    fm.link(jobsDir + QStringLiteral("/A/src.mp4"), oldDir + QStringLiteral("/A.mp4"));
    fm.failSymlinkIn.insert(jobsDir + QStringLiteral("/A"));

    EXPECT_EQ(repoint(), 0);
    EXPECT_EQ(fm.symlinkTarget(jobsDir + QStringLiteral("/A/src.mp4")), oldDir + QStringLiteral("/A.mp4"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("symlinks: FAILED to repoint A/src.mp4: Read-only file system")});
}

TEST(RenameMigrationDefaults, OnlyKeysTheCurrentRecorderLacks)
{
    const QVariantMap old{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
    const QVariantMap existing{{QStringLiteral("b"), 3}};
    EXPECT_EQ(RenameMigration::defaultsToCopy(old, existing), (QVariantMap{{QStringLiteral("a"), 1}}));
}

} // namespace
