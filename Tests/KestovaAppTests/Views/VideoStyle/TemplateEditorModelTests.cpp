#include "Views/VideoStyle/TemplateEditorModel.h"

#include "QtPrinters.h"
#include "Rendering/LookCases.h"
#include "Rendering/TemplateLibrary.h"
#include "Rendering/TemplatePreviewPainter.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(TemplateEditorTexts, LabelsAndValueTexts)
{
    const std::pair<const char *, const char *> labels[] = {
        {"center", "Centre"},
        {"left", "Left"},
        {"wordByWord", "Word by word"},
        {"box", "Box"},
        {"none", "None"},
        {"", ""},
        {"splitTop", "Split (video below)"},
        {"bracket", "Dark strip"},
        {"color", "Color"},
        {"tag", "Lower-third tag"},
        {"corners", "Crop marks"},
    };
    for (const auto &[value, text] : labels)
        EXPECT_EQ(TemplateEditorModel::label(QString::fromUtf8(value)), QString::fromUtf8(text)) << value;

    const std::pair<double, const char *> percents[] = {
        {0.5, "50%"}, {0.125, "13%"}, {0.05, "5%"}, {0.95, "95%"}, {0.0, "0%"}, {1.0, "100%"}, {0.305, "31%"},
    };
    for (const auto &[value, text] : percents)
        EXPECT_EQ(TemplateEditorModel::pct(value), QString::fromUtf8(text)) << value;

    EXPECT_EQ(TemplateEditorModel::seconds(0), QStringLiteral("0.0 s"));
    EXPECT_EQ(TemplateEditorModel::seconds(5), QStringLiteral("5.0 s"));
    EXPECT_EQ(TemplateEditorModel::seconds(2.25), QStringLiteral("2.3 s")); // halves away from zero
    EXPECT_EQ(TemplateEditorModel::strength(1), QStringLiteral("1.00\u00D7"));
    EXPECT_EQ(TemplateEditorModel::strength(1.35), QStringLiteral("1.35\u00D7"));
    EXPECT_EQ(TemplateEditorModel::strength(1.125), QStringLiteral("1.13\u00D7"));
    EXPECT_EQ(TemplateEditorModel::whole(72, QStringLiteral("px")), QStringLiteral("72 px"));
    EXPECT_EQ(TemplateEditorModel::whole(3, QString()), QStringLiteral("3"));
    EXPECT_EQ(TemplateEditorModel::roundHalfAway(72.4), 72);
    EXPECT_EQ(TemplateEditorModel::roundHalfAway(72.5), 73);
    EXPECT_EQ(TemplateEditorModel::roundHalfAway(-0.5), -1);
}

class TemplateEditorTest : public testing::Test
{
protected:
    TemplateEditorTest() { QDir().mkpath(Workspace::root()); }

    // The row of `rows` whose label is `label`.
    static int rowOf(TemplateEditorRows &rows, const QString &label)
    {
        for (int i = 0; i < rows.rowCount(); ++i) {
            if (rows.data(rows.index(i), TemplateEditorRows::LabelRole).toString() == label)
                return i;
        }
        ADD_FAILURE() << "no row " << label.toStdString();
        return -1;
    }
    static QVariant role(TemplateEditorRows &rows, const QString &label, int role)
    {
        return rows.data(rows.index(rowOf(rows, label)), role);
    }

    TempHome home;
    TemplateLibrary library{sourceBundle()};
};

TEST_F(TemplateEditorTest, RowsFollowTheWorkingCopy)
{
    TemplateEditorModel editor(*library.makeCustom(QStringLiteral("boxed")), &library, {});
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (TemplateEditorRows *rows : {editor.hookRows(), editor.captionRows(), editor.motionRows()})
        testers.push_back(
            std::make_unique<QAbstractItemModelTester>(rows, QAbstractItemModelTester::FailureReportingMode::Fatal));
    EXPECT_EQ(editor.hookRows()->rowCount(), 13);
    EXPECT_EQ(editor.captionRows()->rowCount(), 7);
    EXPECT_EQ(editor.motionRows()->rowCount(), 9);
    TemplateEditorRows &hook = *editor.hookRows();
    TemplateEditorRows &captions = *editor.captionRows();
    TemplateEditorRows &motion = *editor.motionRows();

    // "none" disables every hook row but the style; their values stay.
    hook.setValue(rowOf(hook, QStringLiteral("Style")), QStringLiteral("none"));
    for (int i = 0; i < hook.rowCount(); ++i)
        EXPECT_EQ(hook.data(hook.index(i), TemplateEditorRows::EnabledRole).toBool(), i == 0) << i;
    hook.setValue(rowOf(hook, QStringLiteral("Text size")), 100.0); // disabled: ignored
    EXPECT_EQ(editor.look().hook.textSize, 88);
    hook.setValue(rowOf(hook, QStringLiteral("Style")), QStringLiteral("split")); // split disables nothing
    for (int i = 0; i < hook.rowCount(); ++i)
        EXPECT_TRUE(hook.data(hook.index(i), TemplateEditorRows::EnabledRole).toBool()) << i;
    EXPECT_EQ(editor.hint(), QStringLiteral("Split hooks fill the top half."));
    hook.setValue(rowOf(hook, QStringLiteral("Style")), QStringLiteral("sparkle")); // not an option
    EXPECT_EQ(editor.look().hook.style, QStringLiteral("split"));

    // Whole-number sliders store and show whole numbers within their range.
    const int size = rowOf(hook, QStringLiteral("Text size"));
    hook.setValue(size, 72.4);
    EXPECT_EQ(editor.look().hook.textSize, 72);
    EXPECT_EQ(role(hook, QStringLiteral("Text size"), TemplateEditorRows::ValueTextRole), QStringLiteral("72 px"));
    hook.setValue(size, 72.5);
    EXPECT_EQ(editor.look().hook.textSize, 73);
    hook.setValue(size, 400.0);
    EXPECT_EQ(editor.look().hook.textSize, 140);
    EXPECT_EQ(role(captions, QStringLiteral("Words per line"), TemplateEditorRows::ValueTextRole), QStringLiteral("3"));
    EXPECT_EQ(role(hook, QStringLiteral("Horizontal position"), TemplateEditorRows::FromRole).toDouble(), 0.05);
    hook.setValue(rowOf(hook, QStringLiteral("Horizontal position")), 0.05);
    EXPECT_EQ(role(hook, QStringLiteral("Horizontal position"), TemplateEditorRows::ValueTextRole),
              QStringLiteral("5%"));
    hook.setValue(rowOf(hook, QStringLiteral("On screen for")), 0.0);
    EXPECT_EQ(role(hook, QStringLiteral("On screen for"), TemplateEditorRows::ValueTextRole), QStringLiteral("0.0 s"));

    // Pickers show display texts and store raw values.
    EXPECT_EQ(role(hook, QStringLiteral("Alignment"), TemplateEditorRows::ValueTextRole), QStringLiteral("Centre"));
    const QVariantList aligns = role(captions, QStringLiteral("Alignment"), TemplateEditorRows::OptionsRole).toList();
    EXPECT_EQ(aligns.size(), 2);
    EXPECT_EQ(aligns.at(1).toMap().value(QStringLiteral("text")), QStringLiteral("Centre"));

    // Title position follows the pin style; punch-in strength the punch-ins.
    motion.setValue(rowOf(motion, QStringLiteral("Pinned title")), QStringLiteral("none"));
    EXPECT_FALSE(role(motion, QStringLiteral("Title position"), TemplateEditorRows::EnabledRole).toBool());
    const double pinY = editor.look().pin.y;
    motion.setValue(rowOf(motion, QStringLiteral("Pinned title")), QStringLiteral("pill"));
    EXPECT_TRUE(role(motion, QStringLiteral("Title position"), TemplateEditorRows::EnabledRole).toBool());
    EXPECT_EQ(editor.look().pin.y, pinY);
    motion.setValue(rowOf(motion, QStringLiteral("Punch-ins")), false);
    EXPECT_FALSE(role(motion, QStringLiteral("Punch-in strength"), TemplateEditorRows::EnabledRole).toBool());
    EXPECT_EQ(role(motion, QStringLiteral("Punch-in strength"), TemplateEditorRows::ValueTextRole),
              QStringLiteral("1.16\u00D7"));

    // A tag line stays whole in the copy; the saved look keeps 40 characters.
    const QString tag = QString(45, u'x');
    hook.setValue(rowOf(hook, QStringLiteral("Tag line (optional)")), tag);
    EXPECT_EQ(editor.look().hook.tag, tag);
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(library.templates().constLast().hook.tag.size(), 40);
}

TEST_F(TemplateEditorTest, TheDragKeepsItsGrabOffsetAndTheFrame)
{
    VideoTemplate look = *library.makeCustom(QStringLiteral("boxed"));
    look.hook.x = 0.5;
    look.hook.y = 0.5;
    TemplateEditorModel editor(look, &library, {});
    const double w = 300;
    const double h = w * 16 / 9;
    const QPointF centre(w * 0.5, h * 0.5);
    // Grabbed 20 points right of the centre: the centre stays 20 to the left.
    editor.dragHook(centre + QPointF(20, 0), centre + QPointF(50, 10), w);
    EXPECT_DOUBLE_EQ(editor.look().hook.x, (w * 0.5 + 30) / w);
    EXPECT_DOUBLE_EQ(editor.look().hook.y, (h * 0.5 + 10) / h);
    editor.dragHook(centre + QPointF(20, 0), QPointF(2000, -500), w);
    EXPECT_EQ(editor.look().hook.x, 0.95);
    EXPECT_EQ(editor.look().hook.y, 0.05);
    editor.endDrag();
    // The next drag takes a new offset from where the box is now.
    const QPointF now = TemplatePreviewPainter::hookCentre(editor.look(), w);
    editor.dragHook(now, now + QPointF(-10, 30), w);
    EXPECT_DOUBLE_EQ(editor.look().hook.x, (now.x() - 10) / w);
    EXPECT_DOUBLE_EQ(editor.look().hook.y, (now.y() + 30) / h);

    VideoTemplate split = editor.look();
    split.hook.style = QStringLiteral("split");
    editor.setLook(split);
    editor.endDrag();
    editor.dragHook(QPointF(10, 10), QPointF(200, 200), w);
    EXPECT_EQ(editor.look(), split);
}

TEST_F(TemplateEditorTest, SaveAndDeleteThroughTheLibrary)
{
    // A fresh copy: no Delete; Save writes it and may close.
    TemplateEditorModel fresh(*library.makeCustom(QStringLiteral("editorial")), &library, {});
    EXPECT_FALSE(fresh.isSaved());
    fresh.setName(QString());
    EXPECT_TRUE(fresh.save());
    EXPECT_TRUE(QFile::exists(Workspace::root() + QStringLiteral("/templates/custom-1.json")));
    EXPECT_TRUE(fresh.isSaved());
    EXPECT_EQ(library.templates().constLast().name, QString()); // saved as typed

    // A failing save keeps the sheet open with the library's text; a second
    // failure replaces it; a good save afterwards closes.
    writeFile(Workspace::root() + QStringLiteral("/blocker"), "x");
    QDir(Workspace::root() + QStringLiteral("/templates")).removeRecursively();
    ASSERT_TRUE(QFile::rename(Workspace::root() + QStringLiteral("/blocker"),
                              Workspace::root() + QStringLiteral("/templates")));
    library.load();
    TemplateEditorModel failing(*library.makeCustom(QStringLiteral("boxed")), &library, {});
    EXPECT_FALSE(failing.save());
    EXPECT_TRUE(failing.saveError().startsWith(QStringLiteral("Couldn't save the template: ")))
        << failing.saveError().toStdString();
    EXPECT_FALSE(failing.isSaved());
    failing.setName(QStringLiteral("Again"));
    EXPECT_FALSE(failing.save());
    EXPECT_FALSE(failing.saveError().isEmpty());
    ASSERT_TRUE(QFile::remove(Workspace::root() + QStringLiteral("/templates")));
    EXPECT_TRUE(failing.save());

    // An existing custom look offers Delete; deleting removes it.
    const VideoTemplate saved = library.templates().constLast();
    TemplateEditorModel existing(saved, &library, {});
    EXPECT_TRUE(existing.isSaved());
    EXPECT_TRUE(existing.remove());
    EXPECT_FALSE(QFile::exists(Workspace::root() + QStringLiteral("/templates/") + saved.id + QStringLiteral(".json")));
    EXPECT_FALSE(existing.isSaved());
}

} // namespace
