#include "Library/OffloadStore.h"

#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <sys/stat.h>

namespace {

class OffloadStoreFile : public ::testing::Test
{
protected:
    QString path() const { return OffloadStore::filePath(root); }

    void writeRaw(const QByteArray &bytes)
    {
        QDir().mkpath(root);
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray readRaw() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("state"));
    const OffloadRecord record{
        .offloadedAt = QDateTime(QDate(2025, 3, 14), QTime(10, 26, 53, 700), QTimeZone(3600)),
        .sizeBefore = 5'000'000'000,
        .duration = 1805.5,
        .startedAt = QDateTime(QDate(2025, 3, 1), QTime(9, 15), Qt::UTC),
        .videoName = QStringLiteral("2025-03-01_0915.mp4"),
    };
};

TEST_F(OffloadStoreFile, SavesSortedPrivateRecordsThatReadBack)
{
    EXPECT_TRUE(OffloadStore::load(root).isEmpty());
    EXPECT_FALSE(OffloadStore::loadForChange(root).error);

    OffloadRecord bare = record;
    bare.duration.reset();
    bare.startedAt.reset();
    ASSERT_FALSE(OffloadStore::save({{QStringLiteral("b"), record}, {QStringLiteral("a"), bare}}, root));

    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QByteArray bytes = readRaw();
    const qsizetype b = bytes.indexOf("\"b\"");
    const QList<qsizetype> order{bytes.indexOf("\"a\""),
                                 b,
                                 bytes.indexOf("\"duration\"", b),
                                 bytes.indexOf("\"offloadedAt\" : \"2025-03-14T09:26:53Z\"", b),
                                 bytes.indexOf("\"sizeBefore\" : 5000000000", b),
                                 bytes.indexOf("\"startedAt\" : \"2025-03-01T09:15:00Z\"", b),
                                 bytes.indexOf("\"videoName\"", b)};
    EXPECT_FALSE(order.contains(-1)) << bytes.toStdString();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << bytes.toStdString();
    EXPECT_EQ(bytes.count("\"duration\""), 1); // absent fields are left out

    OffloadRecord expected = record;
    expected.offloadedAt = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC);
    const OffloadStore::Records loaded = OffloadStore::load(root);
    EXPECT_EQ(loaded.value(QStringLiteral("b")), expected);
    EXPECT_EQ(loaded.value(QStringLiteral("a")).duration, std::nullopt);
    EXPECT_EQ(loaded.value(QStringLiteral("a")).startedAt, std::nullopt);
}

TEST_F(OffloadStoreFile, NullDurationAndUnknownKeysAreDroppedOnTheNextSave)
{
    writeRaw(R"({"a": {"offloadedAt": "2025-03-14T09:26:53Z", "sizeBefore": 10, "videoName": "a.mp4",
                       "duration": null, "extra": 1}})");
    OffloadStore::Editable editable = OffloadStore::loadForChange(root);
    ASSERT_FALSE(editable.error);
    EXPECT_EQ(editable.records.value(QStringLiteral("a")).duration, std::nullopt);
    ASSERT_FALSE(OffloadStore::save(editable.records, root));
    EXPECT_FALSE(readRaw().contains("extra"));
    EXPECT_FALSE(readRaw().contains("duration"));
}

TEST_F(OffloadStoreFile, AnUndecodableFileIsNeverReplacedByAChange)
{
    const QByteArray good =
        R"("good": {"offloadedAt": "2025-03-14T09:26:53Z", "sizeBefore": 10, "videoName": "g.mp4"})";
    const QByteArray cases[] = {
        "{" + good + R"(, "bad": {"offloadedAt": "2025-03-14T09:26:53Z", "sizeBefore": 10}})",
        "{" + good + R"(, "bad": {"offloadedAt": "2025-03-14T09:26:53Z", "sizeBefore": 1.5, "videoName": "b.mp4"}})",
        "{" + good + R"(, "bad": {"offloadedAt": "2025-03-14T09:26:53.5Z", "sizeBefore": 1, "videoName": "b.mp4"}})",
        "{" + good +
            R"(, "bad": {"offloadedAt": "2025-03-14T09:26:53Z", "sizeBefore": 1, "videoName": "b.mp4", "startedAt": 3}})",
        "[]",
        "{ not json",
    };
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        writeRaw(bytes);
        EXPECT_TRUE(OffloadStore::load(root).isEmpty());
        const OffloadStore::Editable editable = OffloadStore::loadForChange(root);
        ASSERT_TRUE(editable.error);
        EXPECT_TRUE(editable.error->message.contains(path()));
        EXPECT_TRUE(editable.records.isEmpty());
        EXPECT_EQ(readRaw(), bytes);
    }
}

TEST_F(OffloadStoreFile, ARecordWithoutAJsonFormIsNotWritten)
{
    ASSERT_FALSE(OffloadStore::save({{QStringLiteral("a"), record}}, root));
    OffloadRecord broken = record;
    broken.duration = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(OffloadStore::save({{QStringLiteral("a"), broken}}, root));
    EXPECT_EQ(OffloadStore::load(root).value(QStringLiteral("a")).duration, 1805.5);
}

} // namespace
