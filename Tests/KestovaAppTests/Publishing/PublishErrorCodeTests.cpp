#include "Publishing/PublishErrorCode.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(PublishErrorCode, RawTextsRoundTrip)
{
    const QList<std::pair<PublishErrorCode, QString>> rows{
        {PublishErrorCode::uploadFailed, QStringLiteral("upload_failed")},
        {PublishErrorCode::bufferRejected, QStringLiteral("buffer_rejected")},
        {PublishErrorCode::notConnected, QStringLiteral("not_connected")},
        {PublishErrorCode::hostingNotSetUp, QStringLiteral("hosting_not_set_up")},
        {PublishErrorCode::invalidJob, QStringLiteral("invalid_job")},
        {PublishErrorCode::network, QStringLiteral("network")},
    };
    for (const auto &[code, raw] : rows) {
        EXPECT_EQ(rawValue(code), raw);
        EXPECT_EQ(publishErrorCode(raw), code);
    }
    for (const QString &other : {QStringLiteral("Network"), QStringLiteral("upload-failed"), QString()})
        EXPECT_EQ(publishErrorCode(other), std::nullopt) << other.toStdString();
}
