#include "InterruptedScan.h"

#include "BytesRead.h"
#include "FileSystemAccess.h"
#include "QtPrinters.h"
#include "SidecarStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <KVSupport/RecordingsFolder.h>

// Found by argument-dependent lookup, so outside the anonymous namespace.
static void PrintTo(const InterruptedRecording &recording, std::ostream *os)
{
    *os << recording.baseName.toStdString() << " mov=" << recording.movURL.value_or(QStringLiteral("-")).toStdString()
        << " oversized=" << recording.oversizedSidecarBytes.value_or(-1);
}

namespace {

QByteArray sidecarJSON(const char *endedAt, const char *startedAt = "2024-05-14T09:30:00+02:00")
{
    QByteArray json = R"({"roomCode": "", "startedAt": ")" + QByteArray(startedAt) +
                      R"(", "videoDevice": "cam", "audioDevice": "mic", "fallbackUsed": false,
                          "interrupted": false, "notes": [])";
    if (endedAt)
        json += R"(, "endedAt": )" + QByteArray(endedAt);
    return json + '}';
}

class InterruptedScanTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    void put(const QString &name, const QByteArray &data = QByteArray())
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    RecordingsFolder folder() const { return RecordingsFolder{.root = m_dir.path()}; }

    QTemporaryDir m_dir;
    FileSystemAccess m_fileSystem;
};

TEST_F(InterruptedScanTest, ReportsUnfinishedSidecarsInNameOrder)
{
    put(QStringLiteral("2024-05-14_0930.json"), sidecarJSON("null"));
    put(QStringLiteral("2024-05-14_0930.mov"), "movie");
    put(QStringLiteral("2024-05-14_0930-2.json"), sidecarJSON(nullptr));
    put(QStringLiteral("2024-05-13_1800.json"), sidecarJSON(nullptr));
    put(QStringLiteral("2024-05-13_1800.mp4"), "done");
    // Skipped: finished, hidden, not a recorder sidecar, fractional dates,
    // upper-case extension, not JSON at all, a folder, another extension.
    put(QStringLiteral("2024-05-14_0800.json"), sidecarJSON("\"2024-05-14T08:45:00+02:00\""));
    put(QStringLiteral("2024-05-14_0801.mov"), "movie");
    put(QStringLiteral(".2024-05-14_0700.json"), sidecarJSON("null"));
    put(QStringLiteral("imported.json"), R"({"startedAt": "2024-05-14T09:30:00+02:00", "imported": true})");
    put(QStringLiteral("fraction.json"), sidecarJSON("null", "2024-05-14T09:30:00.5+02:00"));
    put(QStringLiteral("UPPER.JSON"), sidecarJSON("null"));
    put(QStringLiteral("broken.json"), "{\"roomCode\": ");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.json")));
    put(QStringLiteral("notes.txt"), sidecarJSON("null"));

    const RecordingsFolder recordings = folder();
    const auto found = InterruptedScan::scan(recordings, m_fileSystem);
    ASSERT_TRUE(found.has_value());
    const QList<InterruptedRecording> expected{
        {.baseName = QStringLiteral("2024-05-13_1800"),
         .sidecarURL = recordings.sidecarURL(QStringLiteral("2024-05-13_1800")),
         .movURL = std::nullopt},
        {.baseName = QStringLiteral("2024-05-14_0930-2"),
         .sidecarURL = recordings.sidecarURL(QStringLiteral("2024-05-14_0930-2")),
         .movURL = std::nullopt},
        {.baseName = QStringLiteral("2024-05-14_0930"),
         .sidecarURL = recordings.sidecarURL(QStringLiteral("2024-05-14_0930")),
         .movURL = recordings.movURL(QStringLiteral("2024-05-14_0930"))},
    };
    EXPECT_EQ(*found, expected);
}

TEST_F(InterruptedScanTest, FailsOnlyWhenTheFolderCannotBeListed)
{
    EXPECT_EQ(InterruptedScan::scan(folder(), m_fileSystem), QList<InterruptedRecording>());
    const RecordingsFolder missing{.root = m_dir.filePath(QStringLiteral("missing"))};
    EXPECT_EQ(InterruptedScan::scan(missing, m_fileSystem), std::nullopt);
}

// An unfinished sidecar far larger than a sidecar may be (a long note) is
// neither read whole by the scan at the recorder's start nor by the repair's
// read of it. Alone the scan skips it; with its .mov beside it, the
// recording is reported, with the sidecar's size.
TEST_F(InterruptedScanTest, ASidecarLargerThanASidecarMayBeIsNotReadWhole)
{
    const qint64 limit = KVSupport::RecordingsFolder::sidecarMaxBytes;
    const QByteArray open = sidecarJSON(nullptr);
    const QByteArray large = open.chopped(1) + R"(, "callName": ")" + QByteArray(8 * limit, 'x') + "\"}";
    put(QStringLiteral("2024-05-14_0930.json"), large);
    const QString path = folder().sidecarURL(QStringLiteral("2024-05-14_0930"));

    qint64 before = bytesReadSoFar();
    EXPECT_EQ(InterruptedScan::scan(folder(), m_fileSystem), QList<InterruptedRecording>());
    EXPECT_LT(bytesReadSoFar() - before, 2 * limit) << "the scan";

    put(QStringLiteral("2024-05-14_0930.mov"), "movie");
    before = bytesReadSoFar();
    const QList<InterruptedRecording> expected{{.baseName = QStringLiteral("2024-05-14_0930"),
                                                .sidecarURL = path,
                                                .movURL = folder().movURL(QStringLiteral("2024-05-14_0930")),
                                                .oversizedSidecarBytes = large.size()}};
    EXPECT_EQ(InterruptedScan::scan(folder(), m_fileSystem), expected);
    EXPECT_LT(bytesReadSoFar() - before, 2 * limit) << "the scan with its .mov";

    before = bytesReadSoFar();
    const auto read = SidecarStore::read(path);
    ASSERT_TRUE(std::holds_alternative<SidecarError>(read));
    EXPECT_EQ(std::get<SidecarError>(read).kind, SidecarError::Kind::readFailed);
    EXPECT_LT(bytesReadSoFar() - before, 2 * limit) << "the repair's read";
}

} // namespace
