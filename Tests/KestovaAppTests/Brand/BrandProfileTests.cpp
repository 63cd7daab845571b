#include "Brand/BrandProfile.h"

#include "QtPrinters.h"
#include "State/Workspace.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QString file(const QString &name)
{
    return Workspace::root() + u'/' + name;
}

const QByteArray completeSettings = R"({"interviewComplete": true})";
const QByteArray profile = "# Brand profile\n\nI help clinics look trustworthy.\n";
const QByteArray blankTemplate = "# Brand profile\n\n## Who I am\n";

TEST(BrandProfile, CompleteOnlyWithAMarkAndARealProfile)
{
    TempHome home;
    const QString bundle = home.path(QStringLiteral("bundle"));
    writeFile(bundle + QStringLiteral("/workspace-template/brand.md"), "\n" + blankTemplate + "\n\n");
    const struct
    {
        const char *name;
        std::optional<QByteArray> settings;
        std::optional<QByteArray> brand;
        bool complete;
    } cases[] = {
        {"complete", completeSettings, profile, true},
        {"no settings", std::nullopt, profile, false},
        {"settings not JSON", "{", profile, false},
        {"not marked", R"({"interviewComplete": false})", profile, false},
        {"marked with a text", R"({"interviewComplete": "true"})", profile, false},
        {"no brand.md", completeSettings, std::nullopt, false},
        {"blank brand.md", completeSettings, " \n\t\n", false},
        {"not UTF-8", completeSettings, "# Brand\n\xff\xfe caf\xe9\n", false},
        {"placeholders left", completeSettings, "# Brand\n[e.g. Founder of a studio]\n", false},
        {"the template as it came", completeSettings, blankTemplate + "  \n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file(QStringLiteral("settings.json")));
        QFile::remove(file(QStringLiteral("brand.md")));
        if (c.settings)
            writeFile(file(QStringLiteral("settings.json")), *c.settings);
        if (c.brand)
            writeFile(file(QStringLiteral("brand.md")), *c.brand);
        EXPECT_EQ(BrandProfile::isComplete(bundle), c.complete);
    }
    // Without the bundle (or its template) the profile differs from it.
    writeFile(file(QStringLiteral("brand.md")), blankTemplate);
    writeFile(file(QStringLiteral("settings.json")), completeSettings);
    EXPECT_TRUE(BrandProfile::isComplete(std::nullopt));
    EXPECT_TRUE(BrandProfile::isComplete(home.path(QStringLiteral("elsewhere"))));
}

TEST(BrandProfile, CurrentFilesAsEveryTurnSendsThem)
{
    TempHome home;
    EXPECT_EQ(BrandProfile::currentFiles(), (QJsonObject{{QStringLiteral("brandMd"), QString()},
                                                         {QStringLiteral("brandJson"), QString()},
                                                         {QStringLiteral("settingsJson"), QStringLiteral("{}")}}));

    writeFile(file(QStringLiteral("brand.md")), "# Caf\xc3\xa9\n");
    writeFile(file(QStringLiteral("brand.json")), "not even JSON");
    writeFile(file(QStringLiteral("settings.json")),
              R"({"z": 1, "channels": [{"id": "x"}], "a": {"d": 2, "c": "e/f"}})");
    EXPECT_EQ(BrandProfile::currentFiles(),
              (QJsonObject{{QStringLiteral("brandMd"), QStringLiteral("# Caf\u00e9\n")},
                           {QStringLiteral("brandJson"), QStringLiteral("not even JSON")},
                           {QStringLiteral("settingsJson"), QStringLiteral(R"({"a":{"c":"e/f","d":2},"z":1})")}}));

    writeFile(file(QStringLiteral("brand.md")), "\xff");
    writeFile(file(QStringLiteral("settings.json")), "[1, 2]");
    const QJsonObject unreadable = BrandProfile::currentFiles();
    EXPECT_EQ(unreadable.value(QStringLiteral("brandMd")), QJsonValue(QString()));
    EXPECT_EQ(unreadable.value(QStringLiteral("settingsJson")), QJsonValue(QStringLiteral("{}")));
}

// Each file of a finished reply on its own: what is unusable leaves its
// file alone, and the settings are marked complete whatever came.
TEST(BrandProfile, SaveWritesWhatIsUsable)
{
    TempHome home;
    QDir().mkpath(Workspace::root());
    writeFile(file(QStringLiteral("brand.md")), "old profile");
    writeFile(file(QStringLiteral("brand.json")), "{\"old\": true}");
    for (const char *notAnObject : {"", "[1, 2]", "42", "{broken"}) {
        BrandProfile::save({.reply = {},
                            .done = true,
                            .brandMd = QStringLiteral(" \n\t"),
                            .brandJson = QString::fromUtf8(notAnObject),
                            .settingsJson = QString::fromUtf8(notAnObject)});
        EXPECT_EQ(readFile(file(QStringLiteral("brand.md"))), QByteArray("old profile")) << notAnObject;
        EXPECT_EQ(readFile(file(QStringLiteral("brand.json"))), QByteArray("{\"old\": true}")) << notAnObject;
        EXPECT_EQ(QJsonDocument::fromJson(readFile(file(QStringLiteral("settings.json")))).object(),
                  (QJsonObject{{QStringLiteral("interviewComplete"), true}}))
            << notAnObject;
    }

    BrandProfile::save({.reply = {},
                        .done = true,
                        .brandMd = QStringLiteral("\n# New\n\n"),
                        .brandJson = QStringLiteral(R"({"b": {"y": 1, "x": "a/b"}, "a": []})"),
                        .settingsJson = QStringLiteral(R"({"interviewComplete": false, "tone": "dry"})")});
    EXPECT_EQ(readFile(file(QStringLiteral("brand.md"))), QByteArray("\n# New\n\n")); // untrimmed
    EXPECT_EQ(readFile(file(QStringLiteral("brand.json"))),
              QByteArray("{\n  \"a\" : [],\n  \"b\" : {\n    \"x\" : \"a\\/b\",\n    \"y\" : 1\n  }\n}"));
    EXPECT_EQ(
        QJsonDocument::fromJson(readFile(file(QStringLiteral("settings.json")))).object(),
        (QJsonObject{{QStringLiteral("interviewComplete"), true}, {QStringLiteral("tone"), QStringLiteral("dry")}}));
}

} // namespace
