#include "Library/RecordingStore.h"

#include "Library/OffloadStore.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const QString kStem = QStringLiteral("2025-03-01_1015");

class RecordingTrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(media());
        writeFile(sidecar(), R"({"startedAt": "2025-03-01T10:15:00Z", "endedAt": "2025-03-01T10:45:00Z"})");
        writeFile(jobs() + QStringLiteral("/words_all.json"));
        writeFile(output() + QStringLiteral("/A1_hook.mp4"));
        writeFile(thumb());
        writeFile(still());
        const OffloadRecord record{.offloadedAt = QDateTime::fromSecsSinceEpoch(1741944413, QTimeZone::utc()),
                                   .sizeBefore = 5,
                                   .duration = std::nullopt,
                                   .startedAt = std::nullopt,
                                   .videoName = QStringLiteral("other.mp4")};
        ASSERT_FALSE(OffloadStore::save({{kStem, record}, {QStringLiteral("other"), record}}, state()));
    }

    QString recordings() const { return m_home.videos() + QStringLiteral("/Kestova"); }
    QString workspace() const { return m_home.path(QStringLiteral("workspace")); }
    QString state() const { return m_home.path(QStringLiteral("state")); }
    QString thumbs() const { return state() + QStringLiteral("/thumbs"); }
    QString media() const { return recordings() + u'/' + kStem + QStringLiteral(".mp4"); }
    QString sidecar() const { return recordings() + u'/' + kStem + QStringLiteral(".json"); }
    QString jobs() const { return workspace() + QStringLiteral("/jobs/") + kStem; }
    QString output() const { return workspace() + QStringLiteral("/output/") + kStem; }
    QString thumb() const { return thumbs() + u'/' + kStem + QStringLiteral(".jpg"); }
    QString still() const { return state() + QStringLiteral("/stills/") + kStem + QStringLiteral(".jpg"); }

    // The original locations that the Trash's .trashinfo files record.
    QSet<QString> trashedPaths() const
    {
        QSet<QString> paths;
        const QDir info(m_home.dataHome() + QStringLiteral("/Trash/info"));
        for (const QFileInfo &entry : info.entryInfoList({QStringLiteral("*.trashinfo")}, QDir::Files)) {
            QFile file(entry.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (line.startsWith("Path="))
                    paths.insert(QUrl::fromPercentEncoding(line.mid(5)));
            }
        }
        return paths;
    }

    // The store after its first scan, with the recording's value.
    Recording scanned(RecordingStore &store) const
    {
        bool applied = false;
        store.refresh([&] { applied = true; });
        EXPECT_TRUE(waitFor([&] { return applied; }));
        return store.recordings().value(0);
    }

    TempHome m_home;
};

TEST_F(RecordingTrashTest, WithDerivedFilesEverythingOfTheRecordingGoesToTheTrash)
{
    RecordingStore store(recordings(), workspace(), thumbs(), state());
    const Recording recording = scanned(store);
    ASSERT_EQ(recording.stem, kStem);

    EXPECT_FALSE(store.trash(recording, RecordingTrash::Scope::WithDerived));

    const QStringList moved{media(), sidecar(), jobs(), output(), thumb(), still()};
    for (const QString &path : moved)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(trashedPaths(), QSet<QString>(moved.cbegin(), moved.cend()));
    const OffloadStore::Records left = OffloadStore::load(state());
    EXPECT_EQ(left.keys(), QStringList{QStringLiteral("other")});
    // Only the other offloaded call is left in the list.
    EXPECT_TRUE(waitFor([&] { return store.recordings().size() == 1 && store.recordings().at(0).stem == u"other"; }));
}

TEST_F(RecordingTrashTest, WithoutDerivedFilesOnlyMediaAndSidecarGo)
{
    RecordingStore store(recordings(), workspace(), thumbs(), state());
    const Recording recording = scanned(store);

    EXPECT_FALSE(store.trash(recording, RecordingTrash::Scope::MediaAndSidecar));

    EXPECT_EQ(trashedPaths(), (QSet<QString>{media(), sidecar()}));
    for (const QString &path : {jobs(), output(), thumb(), still()})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(OffloadStore::load(state()).size(), 2);

    // A second time there is nothing left to move.
    EXPECT_FALSE(store.trash(recording, RecordingTrash::Scope::MediaAndSidecar));
}

TEST_F(RecordingTrashTest, RecordingThatIsStillBeingRecordedIsRefused)
{
    writeFile(sidecar(), R"({"startedAt": "2025-03-01T10:15:00Z", "endedAt": null})");
    RecordingStore store(recordings(), workspace(), thumbs(), state());
    store.setRecorderActivity(
        {.source = RecorderActivity::Source::Told, .heardAt = QDateTime::currentDateTime(), .writing = {kStem}});
    const Recording recording = scanned(store);
    ASSERT_EQ(recording.status.kind, Recording::Status::Kind::Recording);

    const std::optional<RecordingStore::TrashError> error = store.trash(recording, RecordingTrash::Scope::WithDerived);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, QStringLiteral("This call is still being recorded."));
    EXPECT_TRUE(trashedPaths().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(media()));
    EXPECT_EQ(OffloadStore::load(state()).size(), 2);
}

TEST_F(RecordingTrashTest, DamagedOffloadRecordsAreLeftByteForByte)
{
    // The recording still goes, but the records of the other calls are in a
    // file that does not decode: nothing built on an empty map replaces it.
    const QByteArray cases[] = {
        "{ not json",
        "[]",
        R"({"2025-03-01_1015": {"offloadedAt": "2025-03-14T09:26:53Z", "sizeBefore": 10},
            "other": {"offloadedAt": "2025-03-14T09:26:53Z", "sizeBefore": 10, "videoName": "o.mp4"}})",
    };
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        SetUp();
        writeFile(OffloadStore::filePath(state()), bytes);
        RecordingStore store(recordings(), workspace(), thumbs(), state());
        const Recording recording = scanned(store);
        ASSERT_EQ(recording.stem, kStem);

        EXPECT_FALSE(store.trash(recording, RecordingTrash::Scope::WithDerived));
        EXPECT_FALSE(QFileInfo::exists(media()));
        EXPECT_FALSE(QFileInfo::exists(jobs()));
        EXPECT_EQ(readFile(OffloadStore::filePath(state())), bytes);
    }
}

TEST_F(RecordingTrashTest, DanglingSidecarLinkIsTrashedAsALink)
{
    RecordingStore store(recordings(), workspace(), thumbs(), state());
    const Recording recording = scanned(store);
    QFile::remove(sidecar());
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/kestova/sidecar.json"), sidecar()));

    EXPECT_FALSE(store.trash(recording, RecordingTrash::Scope::MediaAndSidecar));
    EXPECT_FALSE(QFileInfo(sidecar()).isSymLink());
    EXPECT_EQ(trashedPaths(), (QSet<QString>{media(), sidecar()}));
    const QFileInfo trashed(m_home.dataHome() + QStringLiteral("/Trash/files/") + kStem + QStringLiteral(".json"));
    EXPECT_TRUE(trashed.isSymLink());
    EXPECT_EQ(trashed.symLinkTarget(), QStringLiteral("/nonexistent/kestova/sidecar.json"));

    // A second link of the same name gets a name of its own in the Trash.
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/again.json"), sidecar()));
    EXPECT_FALSE(store.trash(recording, RecordingTrash::Scope::MediaAndSidecar));
    EXPECT_FALSE(QFileInfo(sidecar()).isSymLink());
    EXPECT_TRUE(trashed.isSymLink());
    EXPECT_EQ(QDir(m_home.dataHome() + QStringLiteral("/Trash/info")).entryList(QDir::Files).size(), 3);
}

TEST_F(RecordingTrashTest, MissingDataHomeIsMadeRatherThanTrashingIntoTheWorkingFolder)
{
    RecordingStore store(recordings(), workspace(), thumbs(), state());
    const Recording recording = scanned(store);
    ASSERT_TRUE(QDir(m_home.dataHome()).removeRecursively());
    const QString working = m_home.path(QStringLiteral("working"));
    QDir().mkpath(working);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working));

    const std::optional<RecordingStore::TrashError> error =
        store.trash(recording, RecordingTrash::Scope::MediaAndSidecar);
    QDir::setCurrent(before);
    EXPECT_FALSE(error) << error->message.toStdString();
    EXPECT_EQ(trashedPaths(), (QSet<QString>{media(), sidecar()}));
    EXPECT_TRUE(QDir(working).isEmpty()) << QDir(working).entryList().join(u' ').toStdString();
}

} // namespace
