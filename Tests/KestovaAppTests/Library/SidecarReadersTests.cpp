#include "AppUpdate.h"
#include "Library/RecordingStore.h"
#include "RecorderAgent/DiskFileOps.h"
#include "Recording.h"
#include "RenameMigration.h"

#include "BytesRead.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A recording's .json far larger than a sidecar may be: an open sidecar
// (started, not ended) whose notes hold the old recorder folder's path and
// a long text, written minutes after the recording began. Every reader
// takes in no more than a sidecar's limit of it, wherever it runs (the
// check for a recording in progress runs on the main thread, the store's
// rescans every few seconds), and treats it as no sidecar.
TEST(SidecarReaders, NoReaderReadsAFileLargerThanASidecarWhole)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Kestova"));
    const QString oldFolder = dir.filePath(QStringLiteral("TarvelRecorder"));
    const QString stem = QStringLiteral("2026-03-04_1000");
    const QString path = folder + u'/' + stem + QStringLiteral(".json");
    const qint64 size = 8 * Recording::Sidecar::maxBytes;
    const QByteArray head = R"({"startedAt": "2026-03-04T10:00:00Z", "notes": [")" + oldFolder.toUtf8() + "/a.mp4 ";
    const QByteArray text = head + QByteArray(size - head.size() - 3, 'x') + "\"]}";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    writeFile(folder + u'/' + stem + QStringLiteral(".mp4"), "movie", now.addSecs(-600));
    writeFile(path, text, now.addSecs(-30));
    DiskFileOps disk;

    struct Reader
    {
        const char *name;
        std::function<void()> read;
    };
    const Reader readers[] = {
        {"the recordings store's scan",
         [&] {
             const QList<Recording> listed = RecordingStore::scan(folder, dir.filePath(QStringLiteral("workspace")),
                                                                  dir.filePath(QStringLiteral("state")), now);
             ASSERT_EQ(listed.size(), 1);
             EXPECT_FALSE(listed.constFirst().sidecar);
         }},
        {"a sidecar's load", [&] { EXPECT_FALSE(Recording::Sidecar::load(path)); }},
        {"the check for a recording in progress before updates and automatic work",
         [&] { EXPECT_FALSE(AppUpdate::recordingInProgress({folder}, now)) << "not a sidecar"; }},
        {"the folder migration's check for a recording in progress",
         [&] {
             EXPECT_TRUE(RenameMigration::recordingInProgress(folder, now, disk)) << "fresh, and not an ended sidecar";
         }},
        {"the folder migration's rewrite of paths",
         [&] { EXPECT_FALSE(RenameMigration::rewritePaths(path, oldFolder, folder, disk)); }},
    };
    for (const Reader &reader : readers) {
        SCOPED_TRACE(reader.name);
        const qint64 before = bytesReadSoFar();
        reader.read();
        EXPECT_LT(bytesReadSoFar() - before, 2 * Recording::Sidecar::maxBytes);
    }
    EXPECT_TRUE(readFile(path) == text) << "left as it is";
}

} // namespace
