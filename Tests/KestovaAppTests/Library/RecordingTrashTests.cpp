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
    const Recording recording = scanned(store);
    ASSERT_EQ(recording.status.kind, Recording::Status::Kind::Recording);

    const std::optional<RecordingStore::TrashError> error = store.trash(recording, RecordingTrash::Scope::WithDerived);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, QStringLiteral("This call is still being recorded."));
    EXPECT_TRUE(trashedPaths().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(media()));
    EXPECT_EQ(OffloadStore::load(state()).size(), 2);
}

} // namespace
