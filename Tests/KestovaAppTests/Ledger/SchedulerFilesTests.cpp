#include "Ledger/AutoScheduleSettings.h"
#include "Ledger/SchedulerStatus.h"

#include "QtPrinters.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

QDateTime utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), Qt::UTC);
}

TEST(AutoScheduleSettingsFile, DefaultIsWrittenCompactInDeclarationOrder)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/state");
    EXPECT_EQ(AutoScheduleSettings::load(root), AutoScheduleSettings{});
    ASSERT_EQ(AutoScheduleSettings{}.save(root), std::nullopt);
    const QString file = root + QStringLiteral("/autoschedule.json");
    EXPECT_EQ(readFile(file), QByteArray(R"({"enabled":true,"queueLimit":10,"horizonDays":13})"));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    const AutoScheduleSettings custom{
        .enabled = false, .queueLimit = 4, .horizonDays = 7, .postsPerDay = 2, .textPostsPerDay = 0};
    custom.save(root);
    EXPECT_EQ(readFile(file),
              QByteArray(R"({"enabled":false,"queueLimit":4,"horizonDays":7,"postsPerDay":2,"textPostsPerDay":0})"));
    EXPECT_EQ(AutoScheduleSettings::load(root), custom);
}

struct SettingsRow
{
    const char *name;
    const char *json;
    std::optional<AutoScheduleSettings> settings; // none: the file does not decode
};

void PrintTo(const SettingsRow &row, std::ostream *os)
{
    *os << row.name;
}

class SettingsRows : public testing::TestWithParam<SettingsRow>
{
};

TEST_P(SettingsRows, DecodeAsAWhole)
{
    const auto decoded = AutoScheduleSettings::decode(QByteArray(GetParam().json));
    EXPECT_EQ(decoded.settings, GetParam().settings) << decoded.error.toStdString();
    EXPECT_EQ(decoded.error.isEmpty(), GetParam().settings.has_value());

    QTemporaryDir dir;
    writeFile(dir.path() + QStringLiteral("/autoschedule.json"), QByteArray(GetParam().json));
    EXPECT_EQ(AutoScheduleSettings::load(dir.path()), GetParam().settings.value_or(AutoScheduleSettings{}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsRows,
    testing::Values(
        SettingsRow{"OnlyEnabledFalse", R"({"enabled": false})", std::nullopt},
        SettingsRow{"NullPerDay",
                    R"({"enabled": false, "queueLimit": 3, "horizonDays": 5, "postsPerDay": null, "x": 1})",
                    AutoScheduleSettings{.enabled = false, .queueLimit = 3, .horizonDays = 5}},
        SettingsRow{"PerDayValues",
                    R"({"enabled": true, "queueLimit": 3, "horizonDays": 5, "postsPerDay": 2, "textPostsPerDay": 1})",
                    AutoScheduleSettings{.queueLimit = 3, .horizonDays = 5, .postsPerDay = 2, .textPostsPerDay = 1}},
        SettingsRow{"TextEnabled", R"({"enabled": "true", "queueLimit": 3, "horizonDays": 5})", std::nullopt},
        SettingsRow{"FractionalLimit", R"({"enabled": true, "queueLimit": 3.5, "horizonDays": 5})", std::nullopt},
        SettingsRow{"TextPerDay", R"({"enabled": true, "queueLimit": 3, "horizonDays": 5, "postsPerDay": "2"})",
                    std::nullopt},
        SettingsRow{"NotJson", "{enabled", std::nullopt}, SettingsRow{"List", "[]", std::nullopt}),
    [](const testing::TestParamInfo<SettingsRow> &info) { return std::string(info.param.name); });

SchedulerStatus fullStatus()
{
    return SchedulerStatus{
        .lastRun = utc(14, 9, 30),
        .source = QStringLiteral("background"),
        .gate = QStringLiteral("Buffer is not connected"),
        .channels = {SchedulerStatus::Channel{.id = QStringLiteral("c1"),
                                              .name = QStringLiteral("Ana / LinkedIn"),
                                              .service = QStringLiteral("linkedin"),
                                              .queued = 4,
                                              .limit = 10,
                                              .verified = true,
                                              .enabled = true,
                                              .error = QStringLiteral("slow")},
                     SchedulerStatus::Channel{.id = QStringLiteral("c2"), .name = QStringLiteral("X")}},
        .upcoming = {SchedulerStatus::Upcoming{
                         .reelKey = QStringLiteral("s/a.mp4"), .channelID = QStringLiteral("c1"), .dueAt = utc(15, 10)},
                     SchedulerStatus::Upcoming{.channelID = QStringLiteral("c2"), .dueAt = utc(16, 10)}},
        .emptySlots = {{QStringLiteral("c1"), {utc(17, 9), utc(18, 9)}}, {QStringLiteral("c2"), {}}},
        .scheduledThisRun = 1,
        .holesFilled = 2,
        .postedFound = 3,
        .deletedFound = 4,
        .waiting = 5,
        .drafts = 6,
        .errors = {QStringLiteral("c2: token expired")},
    };
}

TEST(SchedulerStatusFile, RoundTripsWithAndWithoutOptionalKeys)
{
    QTemporaryDir dir;
    EXPECT_EQ(SchedulerStatus::load(dir.path()), std::nullopt);
    const SchedulerStatus full = fullStatus();
    ASSERT_EQ(full.save(dir.path()), std::nullopt);
    EXPECT_EQ(SchedulerStatus::load(dir.path()), full);
    const QByteArray bytes = readFile(dir.path() + QStringLiteral("/scheduler-status.json"));
    EXPECT_TRUE(bytes.startsWith("{\n  \"channels\" : [\n    {\n      \"enabled\" : true,")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\"name\" : \"Ana \\/ LinkedIn\"")) << bytes.toStdString();

    SchedulerStatus bare = full;
    bare.gate.reset();
    bare.drafts.reset();
    bare.channels[0].error.reset();
    bare.upcoming[0].reelKey.reset();
    bare.save(dir.path());
    const QByteArray bareBytes = readFile(dir.path() + QStringLiteral("/scheduler-status.json"));
    for (const char *key : {"\"gate\"", "\"drafts\"", "\"error\"", "\"reelKey\""})
        EXPECT_FALSE(bareBytes.contains(key)) << key;
    EXPECT_EQ(SchedulerStatus::load(dir.path()), bare);
}

TEST(SchedulerStatusFile, AnyMissingRequiredKeyMakesItNoStatus)
{
    const QByteArray good = *fullStatus().encode();
    EXPECT_TRUE(SchedulerStatus::decode(good).status);
    for (const char *key :
         {"lastRun", "source", "channels", "upcoming", "emptySlots", "scheduledThisRun", "holesFilled", "postedFound",
          "deletedFound", "waiting", "errors", "queued", "channelID", "dueAt"}) {
        QByteArray broken = good;
        broken.replace(QByteArray("\"") + key + "\" :", QByteArray("\"other-") + key + "\" :");
        const auto decoded = SchedulerStatus::decode(broken);
        EXPECT_FALSE(decoded.status) << key;
        EXPECT_TRUE(decoded.error.contains(QString::fromLatin1(key))) << decoded.error.toStdString();
    }
    QByteArray fraction = good;
    fraction.replace("2025-03-17T09:00:00Z", "2025-03-17T09:00:00.5Z");
    EXPECT_FALSE(SchedulerStatus::decode(fraction).status);
}

} // namespace
