#include "State/AppConfig.h"

#include "Net/HttpClient.h"
#include "QtPrinters.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

struct ConfigCase
{
    const char *name;
    QByteArray json;
    QString updateURL;
    QString apiURL;
    bool temporaryHosting;

    friend void PrintTo(const ConfigCase &c, std::ostream *os) { *os << c.name; }
};

class ConfigFile : public testing::TestWithParam<ConfigCase>
{
};

TEST_P(ConfigFile, DecodesLeniently)
{
    TempHome home;
    const QString bundle = home.path(QStringLiteral("Kestova_KestovaApp.bundle"));
    QDir().mkpath(bundle);
    QFile file(bundle + QStringLiteral("/config.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().json);
    file.close();

    const AppConfig config = AppConfig::load(bundle);
    EXPECT_EQ(config.updateURL, GetParam().updateURL);
    EXPECT_EQ(config.apiURL, GetParam().apiURL);
    EXPECT_EQ(config.usesTemporaryHosting(), GetParam().temporaryHosting);
}

const QString update = QStringLiteral("https://u.example/version.json");

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFile,
    testing::Values(
        ConfigCase{"asWritten",
                   R"({"updateURL":" https://u.example/version.json","apiURL":"https://api.example","x":1})",
                   QStringLiteral(" https://u.example/version.json"), QStringLiteral("https://api.example"), false},
        ConfigCase{"apiNumber", R"({"updateURL":"https://u.example/version.json","apiURL":5})", update, QString(),
                   true},
        ConfigCase{"nulls", R"({"updateURL":null,"apiURL":null})", AppConfig::defaultUpdateURL, QString(), true},
        ConfigCase{"array", R"(["https://a"])", AppConfig::defaultUpdateURL, QString(), true},
        ConfigCase{"damaged", "{", AppConfig::defaultUpdateURL, QString(), true},
        ConfigCase{"blankApi", "{\"apiURL\":\" \\t \"}", AppConfig::defaultUpdateURL, QStringLiteral(" \t "), true},
        ConfigCase{"lineBreakApi", R"({"apiURL":"\n"})", AppConfig::defaultUpdateURL, QStringLiteral("\n"), false}),
    [](const testing::TestParamInfo<ConfigCase> &info) { return std::string(info.param.name); });

TEST(AppConfig, MissingBundleOrFileGivesDefaults)
{
    TempHome home;
    for (const std::optional<QString> &bundle : {std::optional<QString>(), std::optional<QString>(home.home())}) {
        const AppConfig config = AppConfig::load(bundle);
        EXPECT_EQ(config.updateURL, AppConfig::defaultUpdateURL);
        EXPECT_EQ(config.apiURL, QString());
        EXPECT_TRUE(config.usesTemporaryHosting());
    }
}

TEST(AppConfig, ShippedFileHoldsTheReleaseManifestAddress)
{
    const QString sourceBundle =
        QStringLiteral(KESTOVA_SOURCE_DIR "/Sources/KestovaApp/Resources/Kestova_KestovaApp.bundle");
    ASSERT_TRUE(QFileInfo::exists(sourceBundle + QStringLiteral("/config.json")));
    const AppConfig config = AppConfig::load(sourceBundle);
    EXPECT_EQ(config.updateURL, QStringLiteral("https://updates.kestova.app/version.json"));
    EXPECT_EQ(config.updateURL, AppConfig::defaultUpdateURL);
    EXPECT_TRUE(config.usesTemporaryHosting());
}

TEST(HttpsURL, AcceptsOnlyHttpsWithAHost)
{
    const struct
    {
        QString text;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral(" \thttps://api.example/v1\t "), QStringLiteral("https://api.example/v1")},
        {QStringLiteral("HTTPS://api.example"), QStringLiteral("https://api.example")},
        {QStringLiteral("http://api.example"), std::nullopt},
        {QStringLiteral("https://"), std::nullopt},
        {QStringLiteral("https:///path"), std::nullopt},
        {QStringLiteral("\nhttps://api.example"), std::nullopt},
        {QStringLiteral("api.example"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<QUrl> url = HttpClient::httpsURL(c.text);
        EXPECT_EQ(url.has_value(), c.expected.has_value()) << c.text.toStdString();
        if (url && c.expected) {
            EXPECT_EQ(url->toString(), *c.expected);
        }
    }
}
