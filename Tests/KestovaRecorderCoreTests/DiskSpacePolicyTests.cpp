#include "DiskSpacePolicy.h"

#include "FileSystemAccess.h"
#include "QtPrinters.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct VerdictCase
{
    const char *name;
    qint64 freeBytes;
    DiskSpaceVerdict::Kind kind;
    std::optional<QString> message;
};

void PrintTo(const VerdictCase &c, std::ostream *os)
{
    *os << c.name;
}

// The messages must read "1.0", not "1,0", whatever the user's locale: both
// Qt's default locale and the C library's are German while these run.
class DiskSpacePolicyVerdict : public testing::TestWithParam<VerdictCase>
{
protected:
    void SetUp() override
    {
        m_savedLocale = std::setlocale(LC_ALL, nullptr);
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name))
                break;
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_ALL, m_savedLocale.c_str());
    }

private:
    std::string m_savedLocale;
};

TEST_P(DiskSpacePolicyVerdict, ForFreeBytes)
{
    const VerdictCase &c = GetParam();
    const DiskSpaceVerdict verdict = DiskSpacePolicy::verdict(c.freeBytes);
    EXPECT_EQ(verdict.kind(), c.kind);
    EXPECT_EQ(verdict.freeBytes(), c.freeBytes);
    EXPECT_EQ(verdict.allowsRecording(), c.kind != DiskSpaceVerdict::Kind::refuse);
    EXPECT_EQ(verdict.message(), c.message);
}

const QString warnFormat = QStringLiteral("Only %1 GB free \u2014 recording anyway.");
const QString refuseFormat = QStringLiteral("Only %1 GB free \u2014 not recording this call.");

INSTANTIATE_TEST_SUITE_P(
    Table, DiskSpacePolicyVerdict,
    testing::Values(
        VerdictCase{"plenty", 80'000'000'000, DiskSpaceVerdict::Kind::ok, std::nullopt},
        VerdictCase{"exactly_warn_threshold", 5'000'000'000, DiskSpaceVerdict::Kind::ok, std::nullopt},
        VerdictCase{"just_under_warn", 4'999'999'999, DiskSpaceVerdict::Kind::warn, warnFormat.arg(u"5.0")},
        VerdictCase{"rounded_to_one_digit", 2'360'000'000, DiskSpaceVerdict::Kind::warn, warnFormat.arg(u"2.4")},
        VerdictCase{"exactly_refuse_threshold", 1'000'000'000, DiskSpaceVerdict::Kind::warn, warnFormat.arg(u"1.0")},
        VerdictCase{"just_under_refuse", 999'999'999, DiskSpaceVerdict::Kind::refuse, refuseFormat.arg(u"1.0")},
        VerdictCase{"none", 0, DiskSpaceVerdict::Kind::refuse, refuseFormat.arg(u"0.0")}),
    [](const testing::TestParamInfo<VerdictCase> &info) { return std::string(info.param.name); });

class FixedVolume : public FileSystemAccess
{
public:
    explicit FixedVolume(std::optional<qint64> bytes) : m_bytes(bytes) {}
    std::optional<qint64> availableBytes(const QString &) const override { return m_bytes; }

private:
    std::optional<qint64> m_bytes;
};

TEST(DiskSpacePolicy, VolumeQueryFeedsTheVerdict)
{
    EXPECT_EQ(DiskSpacePolicy::verdict(QStringLiteral("/any"), FixedVolume(2'360'000'000)),
              DiskSpaceVerdict::warn(2'360'000'000));
    // A volume that cannot be queried counts as full.
    EXPECT_EQ(DiskSpacePolicy::verdict(QStringLiteral("/any"), FixedVolume(std::nullopt)), DiskSpaceVerdict::refuse(0));
    EXPECT_FALSE(DiskSpacePolicy::verdict(-5).allowsRecording());
}

TEST(DiskSpacePolicy, RealVolume)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const FileSystemAccess fileSystem;
    const std::optional<qint64> free = DiskSpacePolicy::freeBytes(dir.path(), fileSystem);
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0);

    const DiskSpaceVerdict missing =
        DiskSpacePolicy::verdict(dir.path() + QStringLiteral("/no/such/folder"), fileSystem);
    EXPECT_EQ(missing, DiskSpaceVerdict::refuse(0));
    EXPECT_EQ(missing.message(), refuseFormat.arg(u"0.0"));
}

} // namespace
