#include "SidecarStore.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

Sidecar sample()
{
    return Sidecar{.roomCode = QString(),
                   .startedAt = QDateTime(QDate(2024, 5, 14), QTime(7, 30), Qt::UTC),
                   .endedAt = std::nullopt,
                   .videoDevice = QStringLiteral("cam"),
                   .audioDevice = QStringLiteral("mic"),
                   .fallbackUsed = false,
                   .interrupted = false,
                   .notes = {},
                   .source = std::nullopt,
                   .callName = QStringLiteral("zoom.us \u00B7 Tue 09:30")};
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SidecarStore, WritesExactlyTheEncodingAndReadsItBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("2024-05-14_0930.json"));
    const QTimeZone zone(2 * 3600);

    ASSERT_FALSE(SidecarStore::write(sample(), path, zone).has_value());
    EXPECT_EQ(contents(path), SidecarCoding::encode(sample(), zone));

    Sidecar finished = sample();
    finished.endedAt = QDateTime(QDate(2024, 5, 14), QTime(8, 0), Qt::UTC);
    ASSERT_FALSE(SidecarStore::write(finished, path, zone).has_value());
    const auto read = SidecarStore::read(path);
    ASSERT_TRUE(std::holds_alternative<Sidecar>(read));
    EXPECT_EQ(std::get<Sidecar>(read), finished);
    // Nothing but the sidecar is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("2024-05-14_0930.json")});
}

TEST(SidecarStore, FailuresAreReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString inMissingFolder = dir.filePath(QStringLiteral("gone/a.json"));

    const std::optional<SidecarError> writeError = SidecarStore::write(sample(), inMissingFolder, QTimeZone::utc());
    ASSERT_TRUE(writeError.has_value());
    EXPECT_EQ(writeError->kind, SidecarError::Kind::writeFailed);
    EXPECT_FALSE(QFile::exists(inMissingFolder));

    const auto missing = SidecarStore::read(inMissingFolder);
    ASSERT_TRUE(std::holds_alternative<SidecarError>(missing));
    EXPECT_EQ(std::get<SidecarError>(missing).kind, SidecarError::Kind::readFailed);

    const QString garbage = dir.filePath(QStringLiteral("b.json"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not json");
    file.close();
    const auto notJSON = SidecarStore::read(garbage);
    ASSERT_TRUE(std::holds_alternative<SidecarError>(notJSON));
    EXPECT_EQ(std::get<SidecarError>(notJSON).kind, SidecarError::Kind::notJSON);
}

} // namespace
