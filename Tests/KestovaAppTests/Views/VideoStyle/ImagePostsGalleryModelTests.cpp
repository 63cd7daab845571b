#include "Views/VideoStyle/ImagePostsGalleryModel.h"

#include "QtPrinters.h"
#include "State/Workspace.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QVariantMap kindRow(const ImagePostsGalleryModel &model, const QString &kind)
{
    for (const QVariant &row : model.kinds()) {
        if (row.toMap().value(QStringLiteral("kind")) == kind)
            return row.toMap();
    }
    return {};
}

QStringList choiceValues(const QVariantMap &row)
{
    QStringList values;
    for (const QVariant &choice : row.value(QStringLiteral("choices")).toList())
        values.append(choice.toMap().value(QStringLiteral("value")).toString());
    return values;
}

class ImagePostsGalleryTest : public testing::Test
{
protected:
    ImagePostsGalleryTest() { QDir().mkpath(Workspace::root()); }
    TempHome home;
};

TEST_F(ImagePostsGalleryTest, SwitchingTemplatesAndDefaults)
{
    writeFile(Workspace::root() + QStringLiteral("/settings.json"), R"({"brandPhoto":"me.jpg"})");
    ImagePostsGalleryModel model(nullptr, ImagePostSettings::load());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 8);
    EXPECT_EQ(model.data(model.index(0), ImagePostsGalleryModel::NameRole), QStringLiteral("Face shot"));
    EXPECT_EQ(model.data(model.index(7), ImagePostsGalleryModel::NameRole), QStringLiteral("List / 3 steps"));
    EXPECT_EQ(model.aspect(), 0.8);

    // Off and on again: to the end of the list; the grid's order stays.
    model.toggle(1);
    EXPECT_FALSE(model.data(model.index(1), ImagePostsGalleryModel::OnRole).toBool());
    // "story" keeps its stored default while it is off, with nothing chosen.
    const QVariantMap story = kindRow(model, QStringLiteral("story"));
    EXPECT_EQ(story.value(QStringLiteral("label")), QStringLiteral("Story"));
    EXPECT_EQ(story.value(QStringLiteral("currentIndex")), -1);
    EXPECT_FALSE(choiceValues(story).contains(QStringLiteral("face_title")));
    EXPECT_EQ(model.settings().defaults.value(QStringLiteral("story")), QStringLiteral("face_title"));
    model.toggle(1);
    EXPECT_EQ(model.settings().enabled.constLast(), QStringLiteral("face_title"));
    EXPECT_EQ(model.data(model.index(1), ImagePostsGalleryModel::TemplateRole), QStringLiteral("face_title"));

    model.chooseDefault(QStringLiteral("how_to"), QStringLiteral("quote"));
    model.chooseDefault(QStringLiteral("nonsense"), QStringLiteral("quote")); // no such post type
    model.chooseSize(1);
    EXPECT_EQ(model.aspect(), 1.0);
    const QJsonObject settings =
        QJsonDocument::fromJson(readFile(Workspace::root() + QStringLiteral("/settings.json"))).object();
    EXPECT_EQ(settings.value(QStringLiteral("brandPhoto")), QStringLiteral("me.jpg"));
    const QJsonObject saved = settings.value(QStringLiteral("imagePosts")).toObject();
    EXPECT_EQ(saved.value(QStringLiteral("size")), QStringLiteral("1080x1080"));
    EXPECT_EQ(saved.value(QStringLiteral("defaults")).toObject().value(QStringLiteral("how_to")),
              QStringLiteral("quote"));
    EXPECT_FALSE(saved.value(QStringLiteral("defaults")).toObject().contains(QStringLiteral("nonsense")));
    EXPECT_EQ(saved.value(QStringLiteral("enabled")).toArray().last(), QStringLiteral("face_title"));
    EXPECT_TRUE(model.error().isEmpty());

    // All off: eight faded tiles and pickers without choices.
    for (int row = 0; row < 8; ++row)
        model.toggle(row);
    EXPECT_EQ(model.rowCount(), 8);
    for (const QVariant &row : model.kinds())
        EXPECT_TRUE(choiceValues(row.toMap()).isEmpty());
}

TEST_F(ImagePostsGalleryTest, AFailedSaveIsShownUntilOneSucceeds)
{
    std::optional<QString> failure = QStringLiteral("disk full");
    int saves = 0;
    ImagePostsGalleryModel model(nullptr, ImagePostSettings::builtIn(), [&](const ImagePostSettings &) {
        ++saves;
        return failure;
    });
    model.toggle(0);
    EXPECT_EQ(model.error(), QStringLiteral("Couldn't save settings.json: disk full"));
    EXPECT_FALSE(model.data(model.index(0), ImagePostsGalleryModel::OnRole).toBool()); // the choice shows
    model.chooseSize(1);
    EXPECT_FALSE(model.error().isEmpty());
    failure.reset();
    model.toggle(0);
    EXPECT_TRUE(model.error().isEmpty());
    EXPECT_EQ(saves, 3);

    // The real save reports the file's failure too.
    writeFile(Workspace::root() + QStringLiteral("/settings.json/x"));
    EXPECT_TRUE(ImagePostSettings::builtIn().save().has_value());
}

} // namespace
