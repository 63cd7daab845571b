#include "SidecarUpdate.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QDateTime start(QDate(2024, 5, 14), QTime(7, 30), Qt::UTC);
const QDateTime end(QDate(2024, 5, 14), QTime(8, 0), Qt::UTC);

Sidecar recording()
{
    return Sidecar{.roomCode = QString(),
                   .startedAt = start,
                   .endedAt = std::nullopt,
                   .videoDevice = QStringLiteral("cam"),
                   .audioDevice = QStringLiteral("mic"),
                   .fallbackUsed = true,
                   .interrupted = false,
                   .notes = {QStringLiteral("first")},
                   .source = CallSource::manual(),
                   .callName = QStringLiteral("Manual")};
}

TEST(SidecarUpdate, FinishedOnlySetsTheEnd)
{
    Sidecar expected = recording();
    expected.endedAt = end;
    EXPECT_EQ(SidecarUpdate::finished(recording(), end), expected);
}

TEST(SidecarUpdate, InterruptedAppendsItsNoteLast)
{
    const QString remuxed = QStringLiteral("Recording was interrupted; the .mov was remuxed to .mp4 on next launch.");
    const QString leftInPlace =
        QStringLiteral("Recording was interrupted; remux to .mp4 failed, the .mov was left in place.");
    for (const bool remuxSucceeded : {true, false}) {
        Sidecar expected = recording();
        expected.endedAt = end;
        expected.interrupted = true;
        expected.notes = {QStringLiteral("first"), remuxSucceeded ? remuxed : leftInPlace};
        EXPECT_EQ(SidecarUpdate::interrupted(recording(), end, remuxSucceeded), expected);
    }
}

TEST(SidecarUpdate, NotingAppends)
{
    const Sidecar noted =
        SidecarUpdate::noting(SidecarUpdate::noting(recording(), QStringLiteral("b")), QStringLiteral("c"));
    EXPECT_EQ(noted.notes, (QStringList{QStringLiteral("first"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(SidecarUpdate::noting(recording(), QStringLiteral("x")).endedAt, std::nullopt);
}

} // namespace
