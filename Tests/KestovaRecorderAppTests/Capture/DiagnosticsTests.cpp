#include "Capture/Diagnostics.h"

#include "QtPrinters.h"
#include "TempHome.h"

#include <QFile>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

#include <gtest/gtest.h>

namespace {

TEST(Diagnostics, FileStateGivesTheSizeOrMissing)
{
    TempHome home;
    const QString empty = home.path(QStringLiteral("empty.mov"));
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString filled = home.path(QStringLiteral("filled.mov"));
    QFile other(filled);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(QByteArray(1234, 'x'));
    other.close();

    EXPECT_EQ(Diagnostics::fileState(empty), u"exists, 0 bytes");
    EXPECT_EQ(Diagnostics::fileState(filled), u"exists, 1234 bytes");
    EXPECT_EQ(Diagnostics::fileState(home.path(QStringLiteral("gone.mov"))), u"missing");
    EXPECT_EQ(Diagnostics::fileSize(home.path(QStringLiteral("gone.mov"))), std::nullopt);
}

TEST(Diagnostics, DescribeNamesTheUnderlyingErrorWhenThereIsOne)
{
    PlatformError error{.domain = QStringLiteral("D"), .code = 5, .description = QStringLiteral("F"), .underlying = {}};
    EXPECT_EQ(Diagnostics::describe(error), u"D 5: F");
    error.underlying = PlatformError::Underlying{.domain = QStringLiteral("U"), .code = -12};
    EXPECT_EQ(Diagnostics::describe(error), u"D 5 / underlying U -12: F");
}

TEST(Diagnostics, LibavErrorsCarryTheirErrnoBeneath)
{
    const PlatformError error = PlatformError::fromLibav(AVERROR(ENOSPC));
    EXPECT_EQ(error.domain, u"libav");
    ASSERT_TRUE(error.underlying);
    EXPECT_EQ(error.underlying->code, ENOSPC);
    EXPECT_FALSE(PlatformError::fromLibav(AVERROR_EOF).underlying);
}

} // namespace
