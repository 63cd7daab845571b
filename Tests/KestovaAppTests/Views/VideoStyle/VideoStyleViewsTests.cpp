// The video style views offscreen: each loads without a QML warning, draws,
// and shows what its model says.

#include "Views/VideoStyle/VideoStyleScreenModel.h"

#include "VideoStyleScreens.h"

#include "QmlView.h"
#include "QtPrinters.h"
#include "Rendering/LookCases.h"
#include "Rendering/LookPreviews.h"
#include "Rendering/TemplateLibrary.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "Views/Brand/ViewImages.h"
#include "WaitFor.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QQuickItem *one(QmlView &view, const QString &name)
{
    const QList<QQuickItem *> found = view.findAll(name);
    return found.isEmpty() ? nullptr : found.first();
}

// A sheet as its presenter shows it: made with `shown` set, over a window.
QByteArray sheetHost(const QByteArray &sheet, const QByteArray &properties, int width, int height)
{
    return "import QtQuick\nimport Kestova\nItem {\n id: host\n width: " + QByteArray::number(width) +
           "; height: " + QByteArray::number(height) +
           "\n property var screen\n property var editorModel\n property bool showing: true\n " + sheet +
           " {\n  shown: host.showing\n  onDismissed: host.showing = false\n  " + properties + "\n }\n}\n";
}

class VideoStyleViews : public testing::Test
{
protected:
    VideoStyleViews() { QDir().mkpath(Workspace::root()); }

    static QQuickItem *openSheet(QmlView &view, const QByteArray &qml, const QVariantMap &properties, QSize size,
                                 const QString &sheetName)
    {
        QQuickItem *host = view.loadData(qml, properties, size.width());
        if (!host)
            return nullptr;
        host->setHeight(size.height());
        view.window().resize(size);
        // A window that is never shown gets no resize event: its content
        // (and the overlay a sheet centres on) takes the size here.
        view.window().contentItem()->setSize(size);
        QObject *sheet = host->findChild<QObject *>(sheetName);
        // Open and past its opening fade.
        if (!sheet ||
            !waitFor([&] { return sheet->property("opened").toBool() && sheet->property("opacity").toDouble() == 1; }))
            return nullptr;
        return host;
    }

    // The video style sheet over a window of `size`.
    static QQuickItem *openVideoStyleSheet(QmlView &view, VideoStyleScreenModel *model, QSize size)
    {
        return openSheet(view, sheetHost("VideoStyleSheet", "model: host.screen", size.width(), size.height()),
                         {{QStringLiteral("screen"), QVariant::fromValue(model)}}, size,
                         QStringLiteral("videoStyleSheet"));
    }

    TempHome home;
};

TEST_F(VideoStyleViews, BrandControls)
{
    QmlView view;
    QQuickItem *root = view.loadData(R"(
import QtQuick
import Kestova
Column {
    spacing: 12
    padding: 12
    BrandPicker {
        objectName: "picker"
        model: [{"value": "box", "text": "Box"}, {"value": "center", "text": "Centre"}]
        currentIndex: 1
    }
    BrandPicker {
        objectName: "empty"
        model: [{"value": "box", "text": "Box"}]
        currentIndex: -1
    }
    BrandSlider {
        objectName: "slider"
        from: 40; to: 140; value: 72
    }
    BrandTextArea {
        objectName: "area"
        width: 300
        placeholderText: "Rules"
        minimumLines: 2
        maximumLines: 3
        text: "one"
    }
    BrandTextArea {
        objectName: "long"
        width: 300
        text: "1\n2\n3\n4\n5\n6\n7"
        maximumLines: 3
    }
}
)",
                                     {}, 360);
    ASSERT_TRUE(root);
    QQuickItem *picker = one(view, QStringLiteral("picker"));
    EXPECT_EQ(picker->property("currentText"), QStringLiteral("Centre"));
    EXPECT_EQ(picker->property("currentValue"), QStringLiteral("center"));
    QQuickItem *area = one(view, QStringLiteral("area"));
    QQuickItem *longArea = one(view, QStringLiteral("long"));
    // Two lines at least, three at most: more text scrolls.
    EXPECT_GT(area->height(), 30);
    EXPECT_NEAR(longArea->height(), area->height() * 1.5, area->height() * 0.3);
    view.savePng(QStringLiteral("brand-picker-slider-textarea"));
    view.expectNoWarnings();
}

TEST_F(VideoStyleViews, APosterShowsItsStillElseTheLivePreview)
{
    TemplateLibrary library(sourceBundle());
    const VideoTemplate look = library.templates().at(0);
    QImage still(540, 960, QImage::Format_RGB32);
    still.fill(QColor(0x20, 0x80, 0x40));
    const QString key = QStringLiteral("boxed-0123456789abcdef");
    QDir().mkpath(Workspace::root() + QStringLiteral("/.previews"));
    ASSERT_TRUE(still.save(Workspace::root() + QStringLiteral("/.previews/") + key + QStringLiteral(".jpg")));

    QmlView view;
    ViewImages::install(view.engine(), {.workspace = Workspace::root()});
    QQuickItem *root =
        view.loadData(R"(
import QtQuick
import Kestova
Row {
    property var look
    property string still
    spacing: 10
    LookPoster { objectName: "live"; width: 160; height: 284; look: parent.look }
    LookPoster { objectName: "rendered"; width: 160; height: 284; look: parent.look; still: parent.still }
}
)",
                      {{QStringLiteral("look"), QVariant::fromValue(look)},
                       {QStringLiteral("still"), QStringLiteral("image://lookstill/") + key + QStringLiteral("?v=1")}},
                      340);
    ASSERT_TRUE(root);
    const QList<QQuickItem *> pills = QmlView::findAllIn(root, QStringLiteral("renderingPill"));
    ASSERT_EQ(pills.size(), 2);
    EXPECT_TRUE(pills.at(0)->isVisible());
    EXPECT_FALSE(pills.at(1)->isVisible());
    QQuickItem *picture = QmlView::findAllIn(one(view, QStringLiteral("rendered")), QStringLiteral("still")).constFirst();
    ASSERT_TRUE(waitFor([&] { return picture->property("status").toInt() == 1; })) << "Image.Ready";
    const QImage grabbed = view.grab();
    EXPECT_NEAR(QColor(grabbed.pixel(170 + 80, 140)).green(), 0x80, 8);
    view.savePng(QStringLiteral("look-posters"));
    view.expectNoWarnings();
}

// On the Settings page a tile is about 117 points wide: the pill keeps
// inside the poster's rounded corners. A failed still shows the live preview
// alone.
TEST_F(VideoStyleViews, ThePillFitsANarrowPosterAndGoesWhenTheStillFailed)
{
    TemplateLibrary library(sourceBundle());
    QmlView view;
    QQuickItem *root = view.loadData(R"(
import QtQuick
import Kestova
Row {
    property var look
    spacing: 10
    LookPoster { objectName: "narrow"; width: 117; height: 208; look: parent.look }
    LookPoster { objectName: "wide"; width: 180; height: 320; look: parent.look }
    LookPoster { objectName: "failed"; width: 117; height: 208; look: parent.look; pending: false }
}
)",
                                     {{QStringLiteral("look"), QVariant::fromValue(library.templates().at(0))}}, 450);
    ASSERT_TRUE(root);
    for (const char *name : {"narrow", "wide"}) {
        SCOPED_TRACE(name);
        QQuickItem *poster = one(view, QString::fromUtf8(name));
        QQuickItem *pill = QmlView::findAllIn(poster, QStringLiteral("renderingPill")).constFirst();
        ASSERT_TRUE(pill->isVisible());
        const QRectF box = pill->mapRectToItem(poster, QRectF(0, 0, pill->width(), pill->height()));
        // Clear of corners of radius 14: 6 points in from each side, 8 up.
        EXPECT_GE(box.left(), 6);
        EXPECT_LE(box.right(), poster->width() - 6);
        EXPECT_NEAR(box.bottom(), poster->height() - 8, 0.5);
        QQuickItem *text = QmlView::findAllIn(pill, QStringLiteral("pillText")).constFirst();
        const QRectF label = text->mapRectToItem(pill, QRectF(0, 0, text->width(), text->height()));
        EXPECT_GE(label.left(), 0);
        EXPECT_LE(label.right(), pill->width());
    }
    QQuickItem *failed = one(view, QStringLiteral("failed"));
    EXPECT_FALSE(QmlView::findAllIn(failed, QStringLiteral("renderingPill")).constFirst()->isVisible());
    EXPECT_TRUE(QmlView::findAllIn(failed, QStringLiteral("livePreview")).constFirst()->isVisible());
    view.savePng(QStringLiteral("look-posters-narrow"));
    view.expectNoWarnings();
}

// Every tile shows once the whole screen is in view; the cutting rules
// editor is 220 points high.
TEST_F(VideoStyleViews, TilesShowInViewAndTheRulesEditorIs220High)
{
    auto model = videoStyleScreen();
    QmlView view;
    QQuickItem *root = view.load(QStringLiteral("Kestova"), QStringLiteral("VideoStyleView"),
                                 {{QStringLiteral("model"), QVariant::fromValue(model.get())}}, 920);
    ASSERT_TRUE(root);
    ASSERT_TRUE(waitFor([&] { return QmlView::findAllIn(root, QStringLiteral("poster")).size() == 18; }));
    EXPECT_EQ(QmlView::findAllIn(root, QStringLiteral("rules")).constFirst()->height(), 220);
    view.expectNoWarnings();
}

TEST_F(VideoStyleViews, TheScreenWithItsLooksRulesAndGallery)
{
    auto model = videoStyleScreen();
    model->toggle(rowOf(*model, QStringLiteral("glass")));
    QmlView view;
    QQuickItem *root = view.load(QStringLiteral("Kestova"), QStringLiteral("VideoStyleView"),
                                 {{QStringLiteral("model"), QVariant::fromValue(model.get())}}, 920);
    ASSERT_TRUE(root);
    EXPECT_EQ(QmlView::findAllIn(root, QStringLiteral("poster")).size(), 18);
    EXPECT_EQ(one(view, QStringLiteral("activeCount"))->property("text"), QStringLiteral("4 on"));
    EXPECT_EQ(QmlView::findAllIn(root, QStringLiteral("face")).size(), 8);
    EXPECT_FALSE(one(view, QStringLiteral("notice"))->isVisible());
    EXPECT_FALSE(one(view, QStringLiteral("unsaved"))->isVisible());
    EXPECT_FALSE(one(view, QStringLiteral("saveRules"))->isEnabled());
    view.savePng(QStringLiteral("video-style-view"));

    // A typed character: the buttons enable, "Unsaved changes" and the gold border show.
    model->setRules(model->rules() + QStringLiteral("- keep it short\n"));
    EXPECT_TRUE(one(view, QStringLiteral("unsaved"))->isVisible());
    EXPECT_TRUE(one(view, QStringLiteral("saveRules"))->isEnabled());
    EXPECT_TRUE(one(view, QStringLiteral("rulesBorder"))->isVisible());
    for (const char *id : {"boxed", "editorial", "cinematic", "glass"})
        model->toggle(rowOf(*model, QString::fromUtf8(id)));
    EXPECT_TRUE(one(view, QStringLiteral("notice"))->isVisible());
    view.savePng(QStringLiteral("video-style-view-notice"));
    view.expectNoWarnings();
}

TEST_F(VideoStyleViews, ALookThatCantBeReadIsNamedAboveTheLooks)
{
    writeFile(Workspace::root() + QStringLiteral("/templates/custom-2.json"), "{\"name\": ");
    auto model = videoStyleScreen();
    QmlView view;
    QQuickItem *root = view.load(QStringLiteral("Kestova"), QStringLiteral("VideoStyleView"),
                                 {{QStringLiteral("model"), QVariant::fromValue(model.get())}}, 920);
    ASSERT_TRUE(root);
    QQuickItem *line = one(view, QStringLiteral("unreadableLooks"));
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->property("text"), model->unreadableLooks());
    view.savePng(QStringLiteral("video-style-view-unreadable-look"));
    view.expectNoWarnings();
}

TEST_F(VideoStyleViews, TheEditorSheetAndItsCards)
{
    auto model = videoStyleScreen();
    model->customise(13); // splitcard: no drag, its own hint
    ASSERT_TRUE(model->editor());
    QmlView view;
    QQuickItem *host = openSheet(view, sheetHost("TemplateEditor", "editor: host.editorModel", 980, 760),
                                 {{QStringLiteral("editorModel"), QVariant::fromValue(model->editor())}},
                                 QSize(980, 760), QStringLiteral("templateEditor"));
    ASSERT_TRUE(host);
    EXPECT_EQ(one(view, QStringLiteral("hint"))->property("text"), QStringLiteral("Split hooks fill the top half."));
    EXPECT_FALSE(one(view, QStringLiteral("deleteButton"))->isVisible());
    EXPECT_EQ(view.findAll(QStringLiteral("row-Style")).size(), 2);
    view.savePng(QStringLiteral("template-editor"));

    VideoTemplate look = model->editor()->look();
    look.hook.style = QStringLiteral("band");
    look.hook.y = 0.31;
    model->editor()->setLook(look);
    EXPECT_EQ(one(view, QStringLiteral("hint"))->property("text"), QStringLiteral("Drag the hook box to move it."));
    QQuickItem *handle = one(view, QStringLiteral("hookHandle"));
    EXPECT_GT(handle->width(), 200);
    view.savePng(QStringLiteral("template-editor-band"));

    // A drag of the box follows the pointer all the way, past the threshold.
    const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    QTest::mousePress(&view.window(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 20; ++step)
        QTest::mouseMove(&view.window(), from + QPoint(0, step * 10), 16);
    QTest::mouseRelease(&view.window(), Qt::LeftButton, {}, from + QPoint(0, 200));
    EXPECT_NEAR(model->editor()->look().hook.y, 0.31 + 200 / 533.0, 0.01);
    view.expectNoWarnings();
}

// The editor opened from the video style sheet is a sheet over a sheet: the
// wheel over a label, a slider or the scroll bar of its controls column
// scrolls the column, and a slider keeps its value.
TEST_F(VideoStyleViews, TheWheelScrollsTheEditorsControlsOverTheSheet)
{
    auto model = videoStyleScreen();
    QmlView view;
    QQuickItem *host = openVideoStyleSheet(view, model.get(), QSize(980, 680));
    ASSERT_TRUE(host);
    model->customise(0);
    QObject *editor = nullptr;
    ASSERT_TRUE(waitFor([&] {
        editor = host->findChild<QObject *>(QStringLiteral("templateEditor"));
        return editor && editor->property("opened").toBool() && editor->property("opacity").toDouble() == 1;
    }));
    QQuickItem *controls = one(view, QStringLiteral("controls"));
    ASSERT_TRUE(controls);
    QObject *column = controls->property("contentItem").value<QObject *>();
    ASSERT_TRUE(column);
    QQuickItem *scrollBar = nullptr;
    for (QQuickItem *child : controls->childItems()) {
        if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical)
            scrollBar = child;
    }
    ASSERT_TRUE(scrollBar);
    view.grab();

    // The first slider wholly in the column's view, and the label of its row.
    const QRectF inView = controls->mapRectToScene(controls->boundingRect());
    const auto sliderInView = [&]() -> QQuickItem * {
        for (QQuickItem *slider : view.findAll(QStringLiteral("slider"))) {
            if (slider->isVisible() && inView.contains(slider->mapRectToScene(slider->boundingRect())))
                return slider;
        }
        return nullptr;
    };
    const auto labelOf = [](QQuickItem *slider) { return slider->parentItem()->childItems().constFirst(); };
    // A wheel step down over `item` moves the column down; it is left still.
    const auto scrolledBy = [&](QQuickItem *item) {
        const qreal before = column->property("contentY").toDouble();
        view.wheel(item, QPoint(0, -120));
        const bool moved = waitFor([&] { return column->property("contentY").toDouble() > before; });
        EXPECT_TRUE(waitFor([&] { return !column->property("moving").toBool(); }));
        return moved;
    };

    QQuickItem *slider = sliderInView();
    ASSERT_TRUE(slider);
    const qreal value = slider->property("value").toDouble();
    EXPECT_TRUE(scrolledBy(slider)) << "over a slider";
    EXPECT_EQ(slider->property("value").toDouble(), value);
    slider = sliderInView();
    ASSERT_TRUE(slider);
    EXPECT_TRUE(scrolledBy(labelOf(slider))) << "over a label";
    EXPECT_TRUE(scrolledBy(scrollBar)) << "over the scroll bar";
    view.savePng(QStringLiteral("template-editor-over-the-sheet-wheel"));
    view.expectNoWarnings();
}

// In each window at its smallest (Settings, the wizard, the main window) the
// editor's content stays inside its sheet: the preview shrinks at its aspect.
TEST_F(VideoStyleViews, TheEditorFitsEachWindowAtItsSmallest)
{
    for (const QSize window : {QSize(980, 680), QSize(960, 640), QSize(1200, 740)}) {
        SCOPED_TRACE(testing::Message() << window.width() << " x " << window.height());
        auto model = videoStyleScreen();
        model->customise(0);
        QmlView view;
        QQuickItem *host =
            openSheet(view, sheetHost("TemplateEditor", "editor: host.editorModel", window.width(), window.height()),
                      {{QStringLiteral("editorModel"), QVariant::fromValue(model->editor())}}, window,
                      QStringLiteral("templateEditor"));
        ASSERT_TRUE(host);
        const QObject *sheet = host->findChild<QObject *>(QStringLiteral("templateEditor"));
        EXPECT_EQ(QmlView::outsideFrame(sheet), QStringList());
        const auto *frame = sheet->property("background").value<QQuickItem *>();
        EXPECT_TRUE(QRectF(QPointF(), QSizeF(window)).contains(frame->mapRectToScene(frame->boundingRect())));
        const QQuickItem *preview = one(view, QStringLiteral("preview"));
        EXPECT_NEAR(preview->height() / preview->width(), 16.0 / 9.0, 0.01);
        EXPECT_GT(preview->width(), 250);
        view.savePng(QStringLiteral("template-editor-%1x%2").arg(window.width()).arg(window.height()));
        view.expectNoWarnings();
    }
}

TEST_F(VideoStyleViews, TheSheetAndTheStep)
{
    auto model = videoStyleScreen();
    {
        QmlView view;
        QQuickItem *host = openVideoStyleSheet(view, model.get(), QSize(1100, 820));
        ASSERT_TRUE(host);
        QObject *sheet = host->findChild<QObject *>(QStringLiteral("videoStyleSheet"));
        EXPECT_EQ(sheet->property("width").toInt(), 980);
        EXPECT_EQ(sheet->property("height").toInt(), 760);
        view.savePng(QStringLiteral("video-style-sheet"));
        // A smaller window: the window less 40.
        host->setHeight(600);
        view.window().resize(1000, 600);
        view.window().contentItem()->setSize(QSizeF(1000, 600));
        EXPECT_TRUE(waitFor([&] { return sheet->property("height").toInt() == 560; }));
        view.expectNoWarnings();
    }
    QmlView view;
    QQuickItem *step = view.load(
        QStringLiteral("Kestova"), QStringLiteral("VideoStyleStep"),
        {{QStringLiteral("model"), QVariant::fromValue(model.get())}, {QStringLiteral("inSettings"), true}}, 900);
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->property("ready").toBool());
    EXPECT_EQ(one(view, QStringLiteral("eyebrow"))->findChild<QQuickItem *>(QStringLiteral("label"))->property("text"),
              QStringLiteral("VIDEO STYLE"));
    view.savePng(QStringLiteral("video-style-step"));
    view.expectNoWarnings();
}

} // namespace
