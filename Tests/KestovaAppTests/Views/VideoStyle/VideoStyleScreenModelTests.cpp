#include "Views/VideoStyle/VideoStyleScreenModel.h"

#include "VideoStyleScreens.h"

#include "QtPrinters.h"
#include "Rendering/LookCases.h"
#include "Rendering/LookPreviews.h"
#include "Rendering/TemplateLibrary.h"
#include "Rendering/VideoStyleModel.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class VideoStyleScreenTest : public testing::Test
{
protected:
    VideoStyleScreenTest() { QDir().mkpath(Workspace::root()); }

    static QJsonObject editing()
    {
        return QJsonDocument::fromJson(readFile(Workspace::root() + QStringLiteral("/editing.json"))).object();
    }
    static QStringList storedPool()
    {
        QStringList pool;
        for (const QJsonValue &id : editing().value(QStringLiteral("pool")).toArray())
            pool.append(id.toString());
        return pool;
    }
    TempHome home;
};

TEST_F(VideoStyleScreenTest, SwitchingLooksKeepsOneOn)
{
    auto model = videoStyleScreen();
    QAbstractItemModelTester tester(model->looks(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model->activeCount(), 3);
    EXPECT_EQ(model->activeText(), QStringLiteral("3 on"));
    EXPECT_EQ(model->poolSummary(), QStringLiteral("3 active \u2014 reels mix between them"));

    // Clicking an inactive look appends it; its tile turns active.
    const int mono = rowOf(*model, QStringLiteral("mono"));
    EXPECT_FALSE(model->looks()->data(model->looks()->index(mono), LookGridModel::ActiveRole).toBool());
    model->toggle(mono);
    EXPECT_EQ(storedPool(), QStringList({QStringLiteral("boxed"), QStringLiteral("editorial"),
                                         QStringLiteral("cinematic"), QStringLiteral("mono")}));
    EXPECT_TRUE(model->looks()->data(model->looks()->index(mono), LookGridModel::ActiveRole).toBool());

    for (const char *id : {"boxed", "editorial", "cinematic"})
        model->toggle(rowOf(*model, QString::fromUtf8(id)));
    EXPECT_EQ(model->poolSummary(), QStringLiteral("1 active \u2014 every reel uses it"));
    model->toggle(mono);
    EXPECT_EQ(model->notice(), VideoStyleScreenModel::lastActiveNotice);
    EXPECT_EQ(storedPool(), QStringList({QStringLiteral("mono")}));
    EXPECT_EQ(model->activeCount(), 1);
    model->toggle(rowOf(*model, QStringLiteral("pop")));
    EXPECT_TRUE(model->notice().isEmpty());
}

TEST_F(VideoStyleScreenTest, ALookThatCantBeReadIsNamedAndNotCountedAsOn)
{
    writeFile(Workspace::root() + QStringLiteral("/templates/custom-7.json"), "{\"name\": ");
    writeFile(Workspace::root() + QStringLiteral("/editing.json"), R"({"pool":["custom-7","boxed"]})");
    auto model = videoStyleScreen();
    EXPECT_EQ(model->activeCount(), 1);
    EXPECT_EQ(model->poolSummary(), QStringLiteral("1 active \u2014 every reel uses it"));
    EXPECT_EQ(model->unreadableLooks(),
              QStringLiteral("templates/custom-7.json can't be read; fix or remove it. No reel uses this look until "
                             "it reads, and it keeps its place among the looks that are on."));
    EXPECT_EQ(storedPool(), QStringList({QStringLiteral("custom-7"), QStringLiteral("boxed")}));

    writeFile(Workspace::root() + QStringLiteral("/templates/custom-7.json"), "{\"name\": \"Mine\"}");
    model->library().load();
    EXPECT_TRUE(model->unreadableLooks().isEmpty());
    EXPECT_EQ(model->activeCount(), 2);
}

TEST_F(VideoStyleScreenTest, ThePencilOpensACopyOrTheLookItself)
{
    auto model = videoStyleScreen();
    QSignalSpy editorChanged(model.get(), &VideoStyleScreenModel::editorChanged);
    const int boxed = rowOf(*model, QStringLiteral("boxed"));
    EXPECT_EQ(model->looks()->data(model->looks()->index(boxed), LookGridModel::PencilTooltipRole),
              QStringLiteral("Customise a copy of this look"));
    model->customise(boxed);
    ASSERT_TRUE(model->editor());
    EXPECT_EQ(model->editor()->look().id, QStringLiteral("custom-1"));
    EXPECT_EQ(model->editor()->name(), QStringLiteral("Boxed (mine)"));
    model->closeEditor(); // cancelled: no trace
    EXPECT_FALSE(model->editor());
    EXPECT_EQ(model->library().templates().size(), 18);

    model->customise(boxed);
    ASSERT_TRUE(model->editor()->save());
    model->closeEditor();
    ASSERT_EQ(model->library().templates().size(), 19);
    const int custom = rowOf(*model, QStringLiteral("custom-1"));
    EXPECT_EQ(model->looks()->data(model->looks()->index(custom), LookGridModel::PencilTooltipRole),
              QStringLiteral("Edit this look"));
    model->customise(custom);
    EXPECT_EQ(model->editor()->look(), model->library().templates().at(custom));
    EXPECT_TRUE(model->editor()->isSaved());
    EXPECT_EQ(editorChanged.size(), 5);
}

TEST_F(VideoStyleScreenTest, RulesColdOpenErrorsAndReset)
{
    auto model = videoStyleScreen();
    const QString saved = model->rules();
    EXPECT_EQ(saved, VideoStyleModel::defaultRules(sourceBundle()));
    EXPECT_FALSE(model->rulesEdited());
    model->setRules(saved + u'x');
    EXPECT_TRUE(model->rulesEdited());
    model->revertRules();
    EXPECT_FALSE(model->rulesEdited());

    model->setColdOpen(false);
    EXPECT_EQ(editing().value(QStringLiteral("coldOpen")), QJsonValue(false));
    model->toggle(rowOf(*model, QStringLiteral("pop")));
    model->toggle(rowOf(*model, QStringLiteral("boxed")));
    model->setRules(QStringLiteral("# Mine\n"));
    model->saveRules();

    // A rules save that fails shows its reason, and the text stays edited;
    // the style model's error comes before the library's.
    writeFile(Workspace::root() + QStringLiteral("/editing.md.dir/x"));
    QFile::remove(Workspace::root() + QStringLiteral("/editing.md"));
    ASSERT_TRUE(QDir(Workspace::root()).rename(QStringLiteral("editing.md.dir"), QStringLiteral("editing.md")));
    model->setRules(QStringLiteral("# Other\n"));
    model->saveRules();
    EXPECT_TRUE(model->errorText().startsWith(QStringLiteral("Couldn't save editing.md: ")));
    EXPECT_TRUE(model->rulesEdited());
    QDir(Workspace::root() + QStringLiteral("/editing.md")).removeRecursively();

    model->reset();
    EXPECT_TRUE(model->coldOpen());
    EXPECT_EQ(editing().value(QStringLiteral("coldOpen")), QJsonValue(true));
    EXPECT_EQ(model->rules(), VideoStyleModel::defaultRules(sourceBundle()));
    EXPECT_FALSE(model->rulesEdited());
    EXPECT_EQ(storedPool(), TemplateLibrary::defaultPool());
    EXPECT_TRUE(model->notice().isEmpty());
    EXPECT_TRUE(model->errorText().isEmpty());
}

// The sheet and the settings page open at once: neither undoes the other.
TEST_F(VideoStyleScreenTest, TwoScreensKeepEachOthersChanges)
{
    auto sheet = videoStyleScreen();
    auto page = videoStyleScreen();
    sheet->toggle(rowOf(*sheet, QStringLiteral("mono")));
    page->toggle(rowOf(*page, QStringLiteral("pop")));
    EXPECT_EQ(storedPool(), QStringList({QStringLiteral("boxed"), QStringLiteral("editorial"),
                                         QStringLiteral("cinematic"), QStringLiteral("mono"), QStringLiteral("pop")}));
    EXPECT_EQ(page->library().pool(), storedPool());
    sheet->toggle(rowOf(*sheet, QStringLiteral("boxed")));
    EXPECT_TRUE(storedPool().contains(QStringLiteral("pop")));

    // One switches the cold open off; a style change on the other keeps it.
    page->setColdOpen(false);
    VideoStyle style = sheet->style().style();
    style.captions.size = 80;
    sheet->style().setStyle(style);
    EXPECT_EQ(editing().value(QStringLiteral("coldOpen")), QJsonValue(false));
    EXPECT_EQ(editing().value(QStringLiteral("captions")).toObject().value(QStringLiteral("size")), QJsonValue(80));

    // Two fresh copies of one look never share a file.
    sheet->customise(rowOf(*sheet, QStringLiteral("boxed")));
    page->customise(rowOf(*page, QStringLiteral("editorial")));
    ASSERT_EQ(sheet->editor()->look().id, page->editor()->look().id);
    ASSERT_TRUE(sheet->editor()->save());
    ASSERT_TRUE(page->editor()->save());
    const QStringList files = QDir(Workspace::root() + QStringLiteral("/templates")).entryList(QDir::Files);
    EXPECT_EQ(files, QStringList({QStringLiteral("custom-1.json"), QStringLiteral("custom-2.json")}));
    EXPECT_EQ(page->library().templates().size(), 20);
}

TEST_F(VideoStyleScreenTest, TilesShowStillsOnceAskedFor)
{
    LookPreviews previews({.workspace = Workspace::root(), .bundle = sourceBundle(), .transcriptionRuns = {}});
    auto model = videoStyleScreen(&previews);
    LookGridModel &looks = *model->looks();
    QAbstractItemModelTester tester(&looks, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A still on disk for the look at row 1 (drawn on the woman's photo).
    const VideoTemplate &editorial = model->library().templates().at(1);
    const std::optional<QString> key =
        LookPreviews::key(editorial, LookPreviews::photo(1), Workspace::root(), sourceBundle());
    ASSERT_TRUE(key);
    QImage still(54, 96, QImage::Format_RGB32);
    still.fill(Qt::red);
    QDir().mkpath(previews.folder());
    ASSERT_TRUE(still.save(previews.folder() + u'/' + *key + QStringLiteral(".jpg")));

    EXPECT_TRUE(looks.data(looks.index(1), LookGridModel::StillRole).toString().isEmpty());
    QSignalSpy changed(&looks, &QAbstractItemModel::dataChanged);
    looks.request(1);
    EXPECT_EQ(looks.data(looks.index(1), LookGridModel::StillRole).toString(),
              QStringLiteral("image://lookstill/") + *key + QStringLiteral("?v=1"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    looks.request(1);
    EXPECT_EQ(changed.size(), 1); // nothing new
}

// A still that can't be made (here there is no pipeline) stops showing as
// pending; when its tile comes on screen again it is tried once more.
TEST_F(VideoStyleScreenTest, AFailedStillIsNotPendingUntilItsTileComesBack)
{
    LookPreviews previews({.workspace = Workspace::root(), .bundle = sourceBundle(), .transcriptionRuns = {}});
    auto model = videoStyleScreen(&previews);
    LookGridModel &looks = *model->looks();
    QAbstractItemModelTester tester(&looks, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto pending = [&] { return looks.data(looks.index(0), LookGridModel::PendingRole).toBool(); };
    EXPECT_FALSE(pending()) << "not asked for yet";

    QSignalSpy failed(&previews, &LookPreviews::renderFailed);
    looks.request(0);
    EXPECT_TRUE(pending());
    ASSERT_TRUE(failed.wait());
    EXPECT_FALSE(pending());
    EXPECT_TRUE(looks.data(looks.index(0), LookGridModel::StillRole).toString().isEmpty());
    const std::optional<QString> key = previews.keyOf(model->library().templates().at(0), LookPreviews::photo(0));
    ASSERT_TRUE(key);
    EXPECT_TRUE(previews.isFailed(*key));

    // On screen again: forgotten, and asked for anew.
    looks.request(0);
    EXPECT_FALSE(previews.isFailed(*key));
    EXPECT_TRUE(pending());
    ASSERT_TRUE(failed.wait());
    EXPECT_FALSE(pending());
}

} // namespace

