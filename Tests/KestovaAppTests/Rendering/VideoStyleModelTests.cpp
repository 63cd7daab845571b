#include "Rendering/TemplateLibrary.h"
#include "Rendering/VideoStyleModel.h"

#include "LookCases.h"
#include "QtPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString templateFolder = QStringLiteral(KESTOVA_WORKSPACE_TEMPLATE);

class VideoStyleModelTest : public testing::Test
{
protected:
    VideoStyleModelTest() { EXPECT_TRUE(QDir().mkpath(Workspace::root())); }

    QString path(const char *name) const { return Workspace::root() + u'/' + QString::fromUtf8(name); }
    QJsonObject editing() const { return QJsonDocument::fromJson(readFile(path("editing.json"))).object(); }

    TempHome home;
};

TEST_F(VideoStyleModelTest, NoFilesGiveTheDefaults)
{
    QTemporaryDir emptyBundle;
    VideoStyleModel model(emptyBundle.path());
    EXPECT_EQ(model.style(), VideoStyle());
    EXPECT_EQ(model.style().matchingPreset(), VideoStyle::Preset::Bold);
    EXPECT_EQ(model.rules(), QStringLiteral("# Editing rules\n"));
    EXPECT_EQ(model.savedRules(), model.rules());
    EXPECT_TRUE(model.error().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("editing.json")));
}

TEST_F(VideoStyleModelTest, DefaultRulesComeFromTheBundle)
{
    EXPECT_EQ(VideoStyleModel::defaultRules(std::nullopt), QStringLiteral("# Editing rules\n"));
    const QByteArray shipped = readFile(templateFolder + QStringLiteral("/editing.md"));
    if (shipped.isEmpty())
        GTEST_SKIP() << "the workspace template has no editing.md yet";
    const QString rules = VideoStyleModel::defaultRules(sourceBundle());
    EXPECT_EQ(rules, QString::fromUtf8(shipped));
    EXPECT_TRUE(rules.startsWith(QStringLiteral("# Editing rules")));
    VideoStyleModel model(sourceBundle());
    EXPECT_EQ(model.rules(), rules);
}

TEST_F(VideoStyleModelTest, ShippedEditingFileHoldsTheDefaultStyleAndPool)
{
    const QByteArray shipped = readFile(templateFolder + QStringLiteral("/editing.json"));
    if (shipped.isEmpty())
        GTEST_SKIP() << "the workspace template has no editing.json yet";
    VideoStyle expected;
    expected.pool = TemplateLibrary::defaultPool();
    EXPECT_EQ(VideoStyle::decode(QJsonDocument::fromJson(shipped).object()), expected);
    // The library finds its pool there and leaves the file as shipped.
    writeFile(path("editing.json"), shipped);
    TemplateLibrary library(sourceBundle());
    EXPECT_EQ(library.pool(), TemplateLibrary::defaultPool());
    EXPECT_EQ(readFile(path("editing.json")), shipped);
}

TEST_F(VideoStyleModelTest, SavingKeepsThePoolAndUnknownKeys)
{
    writeFile(path("editing.json"),
              R"({"pool":["mono"],"extra":{"a":[1]},"preset":"hand-made","captions":{"size":70.9},"look":"dim"})");
    VideoStyleModel model;
    EXPECT_EQ(model.style().preset, QStringLiteral("hand-made"));
    EXPECT_EQ(model.style().captions.size, 70);
    EXPECT_EQ(model.style().pool, QStringList{QStringLiteral("mono")});

    VideoStyle style = model.style();
    style.pool = QStringList{QStringLiteral("boxed")};
    style.introCard = false;
    QSignalSpy changed(&model, &VideoStyleModel::styleChanged);
    model.setStyle(style);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.style().preset, QStringLiteral("custom"));
    EXPECT_TRUE(model.error().isEmpty());

    const QJsonObject saved = editing();
    EXPECT_EQ(saved.value(QStringLiteral("pool")), QJsonArray{QStringLiteral("mono")});
    EXPECT_EQ(saved.value(QStringLiteral("extra")), (QJsonObject{{QStringLiteral("a"), QJsonArray{1}}}));
    EXPECT_EQ(saved.value(QStringLiteral("preset")), QStringLiteral("custom"));
    EXPECT_EQ(saved.value(QStringLiteral("introCard")), false);
    EXPECT_EQ(saved.value(QStringLiteral("look")), QStringLiteral("dim"));
    // Captions were not changed here: kept as stored (another screen may
    // have written them), while the keys the file lacked are filled in.
    EXPECT_EQ(saved.value(QStringLiteral("captions")).toObject().value(QStringLiteral("size")).toDouble(), 70.9);
    EXPECT_EQ(saved.keys().size(), 10); // eight style keys, "pool" and "extra"
}

TEST_F(VideoStyleModelTest, AnEqualStyleWritesNothing)
{
    writeFile(path("editing.json"), R"({"look":"teal"})");
    VideoStyleModel model;
    QSignalSpy changed(&model, &VideoStyleModel::styleChanged);
    model.setStyle(VideoStyle(model.style()));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(readFile(path("editing.json")), QByteArray(R"({"look":"teal"})"));
}

TEST_F(VideoStyleModelTest, PresetFollowsTheChange)
{
    VideoStyleModel model;
    VideoStyle style = model.style();
    style.coldOpen = false;
    model.setStyle(style);
    EXPECT_EQ(editing().value(QStringLiteral("preset")), QStringLiteral("bold"));
    EXPECT_EQ(editing().value(QStringLiteral("coldOpen")), false);
    EXPECT_FALSE(editing().contains(QStringLiteral("pool")));

    style.captions.size = 60;
    model.setStyle(style);
    EXPECT_EQ(editing().value(QStringLiteral("preset")), QStringLiteral("custom"));
}

TEST_F(VideoStyleModelTest, AListInTheFileGivesTheDefaultAndIsReplacedByTheStyle)
{
    writeFile(path("editing.json"), "[1,2]");
    VideoStyleModel model;
    EXPECT_EQ(model.style(), VideoStyle());
    VideoStyle style = model.style();
    style.look = QStringLiteral("beige");
    model.setStyle(style);
    EXPECT_EQ(editing().value(QStringLiteral("look")), QStringLiteral("beige"));
    EXPECT_EQ(editing().keys().size(), 8);
}

TEST_F(VideoStyleModelTest, SaveFailuresAreShownAndClearedBySuccess)
{
    ASSERT_TRUE(QDir().mkpath(path("editing.json")));
    ASSERT_TRUE(QDir().mkpath(path("editing.md")));
    VideoStyleModel model(std::nullopt);

    VideoStyle style = model.style();
    style.punchIns = false;
    model.setStyle(style);
    EXPECT_TRUE(model.error().startsWith(QStringLiteral("Couldn't save editing.json: ")))
        << model.error().toStdString();
    EXPECT_FALSE(model.style().punchIns);

    model.setRules(QStringLiteral("# Editing rules\nCut tight.\n"));
    model.saveRules();
    EXPECT_TRUE(model.error().startsWith(QStringLiteral("Couldn't save editing.md: "))) << model.error().toStdString();
    EXPECT_EQ(model.savedRules(), QStringLiteral("# Editing rules\n"));

    ASSERT_TRUE(QDir(path("editing.md")).removeRecursively());
    model.saveRules();
    EXPECT_TRUE(model.error().isEmpty());
    EXPECT_EQ(model.savedRules(), model.rules());
    EXPECT_EQ(readFile(path("editing.md")), QByteArray("# Editing rules\nCut tight.\n"));
}

TEST_F(VideoStyleModelTest, RulesThatAreNotUtf8GiveTheDefault)
{
    writeFile(path("editing.md"), QByteArray("# Mine \xff\xfe\n"));
    VideoStyleModel model(std::nullopt);
    EXPECT_EQ(model.rules(), QStringLiteral("# Editing rules\n"));
}

} // namespace
