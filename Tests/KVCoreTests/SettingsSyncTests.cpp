#include "SettingsSync.h"

#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using SettingsSync::Action;
using SettingsSync::Files;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(SettingsSync, SyncablePaths)
{
    const std::pair<const char *, bool> cases[] = {
        {"settings.json", true},
        {"brand.md", true},
        {"writing-style.md", true},
        {"state/autoschedule.json", true},
        {"history.md", false},
        {"autoschedule.json", false},
        {"/settings.json", false},
        {"Settings.json", false},
        {"templates/custom-7.json", true},
        {"templates/custom-0042.json", true},
        {"templates/custom-9999.json", true},
        {"templates/custom-10000.json", false},
        {"templates/custom-12345.json", false},
        {"templates/custom-.json", false},
        {"templates/custom-x1.json", false},
        {"templates/custom-1.JSON", false},
        {"templates/custom-\xD9\xA1.json", false}, // an Arabic-Indic digit one
        {"templates/other.json", false},
        {"templates/custom-1/../../x.json", false},
    };
    for (const auto &[path, syncable] : cases)
        EXPECT_EQ(SettingsSync::isSyncable(s(path)), syncable) << path;
}

TEST(SettingsSync, SecretKeys)
{
    const std::pair<const char *, bool> cases[] = {
        {"API_Key", true},
        {"client-secret", true},
        {"Pass.Word", true},
        {"bufferToken", true},
        {"buffer_key", true},
        {"privateKey", true},
        {"Private Key", true},
        {"BUFFER-API-KEY", true},
        {"bufferkeyboard", true},
        {"licenseKey", true},
        {"refresh_token", true},
        {"buffer", false},
        {"bufferChannels", false},
        {"bufferChannelIds", false},
        {"keyboardShortcut", false},
        {"channels", false},
        // Token names and credentials as whole words of the key.
        {"token", true},
        {"apiToken", true},
        {"sessionToken", true},
        {"idToken", true},
        {"id_token", true},
        {"APIToken", true},
        {"TOKEN", true},
        {"credentials", true},
        {"awsCredentials", true},
        {"passwd", true},
        {"db.passwd", true},
        {"tokenizer", false},
        {"maxTokens", false},
        {"tokenCount", true},
    };
    for (const auto &[key, secret] : cases)
        EXPECT_EQ(SettingsSync::isSecretKey(s(key)), secret) << key;
}

TEST(SettingsSync, ScrubRemovesSecretsAtEveryDepthInOneLayout)
{
    EXPECT_EQ(SettingsSync::scrub(s("# Brand\n\nHi {")), s("# Brand\n\nHi {"));
    EXPECT_EQ(SettingsSync::scrub(s("42")), s("42"));
    EXPECT_FALSE(SettingsSync::scrubJson(s("{\"a\": 1")));
    EXPECT_FALSE(SettingsSync::scrubJson(s("1, 2")));
    EXPECT_FALSE(SettingsSync::scrubJson(s("1]] , [[2")));

    const QString settings = SettingsSync::scrub(s(R"({"channels":[{"id":"c/1"}],"bufferToken":"t-9"})"));
    EXPECT_EQ(settings, s("{\n  \"channels\" : [\n    {\n      \"id\" : \"c\\/1\"\n    }\n  ]\n}"));

    const QString array = SettingsSync::scrub(s(R"([{"name":"a","apiKey":"k"},{"password":"p","x":{"secret":1}}])"));
    const QJsonArray parsed = QJsonDocument::fromJson(array.toUtf8()).array();
    EXPECT_EQ(parsed.at(0).toObject().keys(), QStringList{s("name")});
    EXPECT_EQ(parsed.at(1).toObject().keys(), QStringList{s("x")});
    EXPECT_TRUE(parsed.at(1).toObject().value(u"x").toObject().isEmpty());

    EXPECT_EQ(SettingsSync::scrub(s(R"({"b":1,"a":2})")), s("{\n  \"a\" : 2,\n  \"b\" : 1\n}"));
}

TEST(SettingsSync, SanitizeKeepsMarkdownAndLeavesBrokenJsonOut)
{
    const Files files{
        {s("brand.md"), s("  # Me\r\n{\"apiKey\": 1}")},
        {s("history.md"), s("x")},
        {s("settings.json"), s("{\"apiKey\": \"k\", \"a\": 1,")}, // damaged: never sent
        {s("editing.json"), s("{\"token\": \"t\", \"style\": \"bold\"}")},
        {s("templates/custom-3.json"), s("{}")},
        {s("templates/custom-x.json"), s("{}")},
    };
    const Files clean = SettingsSync::sanitize(files);
    EXPECT_EQ(clean.keys(), (QStringList{s("brand.md"), s("editing.json"), s("templates/custom-3.json")}));
    EXPECT_EQ(clean.value(s("brand.md")), files.value(s("brand.md")));
    EXPECT_EQ(clean.value(s("editing.json")), s("{\n  \"style\" : \"bold\"\n}"));
}

TEST(SettingsSync, Fingerprint)
{
    EXPECT_EQ(SettingsSync::fingerprint({}), s("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(SettingsSync::fingerprint({{s("brand.md"), s("Hi")}}),
              s("575d8dfc514a9caa6db1e498d2dc7bf6eba79cd393bca70e33ed60ae06136ef8"));

    Files one;
    one.insert(s("settings.json"), s("{\"a\":1,\"bufferKey\":\"x\"}"));
    one.insert(s("brand.md"), s("Hi"));
    Files other;
    other.insert(s("brand.md"), s("Hi"));
    other.insert(s("settings.json"), s("{\"a\": 1, \"bufferKey\": \"y\"}"));
    EXPECT_EQ(SettingsSync::fingerprint(SettingsSync::sanitize(one)),
              SettingsSync::fingerprint(SettingsSync::sanitize(other)));
    other.insert(s("brand.md"), s("Hi!"));
    EXPECT_NE(SettingsSync::fingerprint(SettingsSync::sanitize(one)),
              SettingsSync::fingerprint(SettingsSync::sanitize(other)));
}

TEST(SettingsSync, PayloadAndFilesFromData)
{
    const QJsonObject payload = SettingsSync::payload(
        {{s("brand.md"), s("Hi")}, {s("x.md"), s("no")}, {s("settings.json"), s("{\"secret\":1,\"a\":true}")}});
    EXPECT_EQ(payload.value(u"schema"), QJsonValue(1));
    EXPECT_EQ(payload.value(u"files").toObject(),
              (QJsonObject{{s("brand.md"), s("Hi")}, {s("settings.json"), s("{\n  \"a\" : true\n}")}}));

    EXPECT_FALSE(SettingsSync::files(QJsonValue()));
    EXPECT_FALSE(SettingsSync::files(QJsonValue(s("files"))));
    EXPECT_FALSE(SettingsSync::files(QJsonObject{{s("schema"), 1}}));
    EXPECT_FALSE(SettingsSync::files(QJsonObject{{s("files"), QJsonArray{}}}));
    EXPECT_EQ(SettingsSync::files(QJsonObject{{s("files"), QJsonObject{}}}), Files{});
    const std::optional<Files> read = SettingsSync::files(
        QJsonObject{{s("schema"), s("whatever")},
                    {s("files"), QJsonObject{{s("brand.md"), s("Hi")},
                                             {s("editing.md"), 3},
                                             {s("../x.md"), s("x")},
                                             {s("brand.json"), s("{\"password\":\"p\",\"n\":1}")}}}});
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (Files{{s("brand.md"), s("Hi")}, {s("brand.json"), s("{\n  \"n\" : 1\n}")}}));
}

TEST(SettingsSync, Decide)
{
    const QDateTime t0 = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    const QDateTime t1 = t0.addSecs(60);
    const QDateTime t2 = t0.addSecs(120);
    const std::optional<QDateTime> none;
    struct Case
    {
        std::optional<QDateTime> remote;
        bool setup;
        std::optional<QDateTime> last;
        bool changed;
        std::optional<QDateTime> modified;
        Action expected;
    };
    const Case cases[] = {
        {none, true, t0, true, t1, Action::Push},    {none, false, t0, true, t1, Action::None},
        {t1, false, none, true, t2, Action::Pull},   {t1, true, none, false, t0, Action::Pull},
        {t1, true, none, false, none, Action::Pull}, {t1, true, none, false, t1, Action::Push},
        {t1, true, none, false, t2, Action::Push},   {t1, true, t1, true, t0, Action::Push},
        {t1, true, t1, false, t2, Action::None},     {t1, true, t0, false, t2, Action::Pull},
        {t1, true, t0, true, t2, Action::Push},      {t1, true, t0, true, t1, Action::Pull},
        {t1, true, t0, true, none, Action::Pull},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SettingsSync::decide(c.remote, c.setup, c.last, c.changed, c.modified), c.expected)
            << (c.remote ? c.remote->toString(Qt::ISODate).toStdString() : "nil") << ' ' << c.setup << ' '
            << (c.last ? c.last->toString(Qt::ISODate).toStdString() : "nil") << ' ' << c.changed;
    }
}

TEST(SettingsSync, Dates)
{
    const QDateTime whole = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
    EXPECT_EQ(SettingsSync::parseDate(s("2025-03-01T09:30:00Z")), whole);
    EXPECT_EQ(SettingsSync::parseDate(s("2025-03-01T09:30:00.123Z")), whole.addMSecs(123));
    EXPECT_EQ(SettingsSync::parseDate(s("2025-03-01T10:30:00+01:00")), whole);
    EXPECT_FALSE(SettingsSync::parseDate(s("2025-03-01")));
    EXPECT_FALSE(SettingsSync::parseDate(s("01.03.2025")));
    EXPECT_FALSE(SettingsSync::parseDate(std::nullopt));
    EXPECT_EQ(SettingsSync::formatDate(whole), s("2025-03-01T09:30:00.000Z"));
    EXPECT_EQ(SettingsSync::formatDate(whole.toOffsetFromUtc(7200).addMSecs(250)), s("2025-03-01T09:30:00.250Z"));
}

} // namespace

namespace {

TEST(SettingsSync, RestoreSecretsPutsLocalSecretsBackAtTheirPaths)
{
    const QJsonObject local = QJsonDocument::fromJson(R"({"bufferToken":"t-1","theme":"dark",
        "ai":{"apiKey":"k-2","model":"m"},"hooks":[{"url":"a","webhookToken":"w-1"},{"url":"b"},{"password":"p-3"}],
        "voice":{"licenseKey":"l-4","tone":"warm"},"plain":{"tone":"dry"},"list":[1,2]})")
                                  .object();
    const QJsonObject remote = QJsonDocument::fromJson(R"({"theme":"light","ai":{"model":"n"},
        "hooks":[{"url":"a2"},{"url":"b2"}],"voice":"dry","plain":"text","list":{"a":1},"extra":1})")
                                   .object();
    const QJsonObject merged = SettingsSync::restoreSecrets(local, remote).toObject();
    // A list the server shortened keeps nothing past its end; a member of
    // another shape is taken unless ours holds a secret.
    const QJsonObject expected = QJsonDocument::fromJson(R"({"bufferToken":"t-1","theme":"light",
        "ai":{"apiKey":"k-2","model":"n"},"hooks":[{"url":"a2","webhookToken":"w-1"},{"url":"b2"}],
        "voice":{"licenseKey":"l-4","tone":"warm"},"plain":"text","list":{"a":1},"extra":1})")
                                     .object();
    EXPECT_EQ(merged, expected);
    EXPECT_EQ(SettingsSync::restoreSecrets(QJsonValue(3), remote), QJsonValue(remote));
    EXPECT_EQ(SettingsSync::restoreSecrets(local, QJsonValue(QStringLiteral("x"))), QJsonValue(QStringLiteral("x")));
    const QJsonArray topLevel = QJsonDocument::fromJson(R"([{"apiKey":"k"}])").array();
    EXPECT_EQ(SettingsSync::restoreSecrets(topLevel, QJsonArray{QJsonObject{}}),
              QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("apiKey"), QStringLiteral("k")}}}));
}

} // namespace
