#include "Views/Brand/BrandFonts.h"

#include "Views/Brand/FontSystem.h"
#include "Views/Brand/SoftShadow.h"

#include "QmlView.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <QColor>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// The views' QML module is a static plugin of the application library.
Q_IMPORT_QML_PLUGIN(KestovaPlugin)

namespace {

const QColor bg(0x0c, 0x0b, 0x0a);
const QColor bg2(0x12, 0x11, 0x10);
const QColor card(0x17, 0x16, 0x14);
const QColor line(0x2a, 0x27, 0x24);
const QColor line2(0x3a, 0x36, 0x32);
const QColor text(0xf2, 0xec, 0xe2);
const QColor muted(0xc4, 0xbc, 0xb0);
const QColor gold(0xd4, 0xaf, 0x5f);
const QColor gold2(0xe8, 0xc9, 0x7f);
const QColor onGold(0x16, 0x13, 0x0d);
const QColor red(0xe5, 0x48, 0x4d);
const QColor green(0x7f, 0xc0, 0x8a);
const QColor amber(0xe0, 0xa9, 0x4a);

QColor at(QColor colour, double alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

QColor colourOf(QObject *object, const char *name = "color")
{
    return object->property(name).value<QColor>();
}

bool near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(Brand, FontsFallBackToSystemDesigns)
{
    BrandFonts fonts;
    EXPECT_FALSE(BrandFonts::sansAvailable());
    EXPECT_FALSE(BrandFonts::serifAvailable());
    EXPECT_EQ(fonts.sansFamily(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    // The system's serif design, resolved to a real family.
    EXPECT_NE(fonts.serifFamily(), QStringLiteral("serif"));
    EXPECT_NE(fonts.serifFamily(), fonts.sansFamily());
}

// Every component of the design system, loaded offscreen without a warning;
// the PNG shows them on the window background.
TEST(Brand, GalleryLoadsWithoutWarnings)
{
    const QList<std::pair<QString, QVariantMap>> components = {
        {QStringLiteral("Wordmark"), {{QStringLiteral("subtitle"), QStringLiteral("Reels from your calls")}}},
        {QStringLiteral("Eyebrow"), {{QStringLiteral("text"), QStringLiteral("straße · step 1")}}},
        {QStringLiteral("SerifTitle"),
         {{QStringLiteral("markup"), QStringLiteral("No content *yet.* <b>&")}, {QStringLiteral("size"), 34}}},
        {QStringLiteral("CardTitle"), {{QStringLiteral("text"), QStringLiteral("Transcription")}}},
        {QStringLiteral("GoldButton"), {{QStringLiteral("text"), QStringLiteral("Find clips")}}},
        {QStringLiteral("QuietButton"), {{QStringLiteral("text"), QStringLiteral("Try again")}}},
        {QStringLiteral("LinkButton"), {{QStringLiteral("text"), QStringLiteral("Learn more")}}},
        {QStringLiteral("BrandField"), {{QStringLiteral("placeholderText"), QStringLiteral("Room code")}}},
        {QStringLiteral("BrandToggle"),
         {{QStringLiteral("text"), QStringLiteral("Post on weekdays")}, {QStringLiteral("checked"), true}}},
        {QStringLiteral("HeaderIconLabel"), {{QStringLiteral("hover"), true}}},
        {QStringLiteral("Note"),
         {{QStringLiteral("text"), QStringLiteral("Stays on this computer.")}, {QStringLiteral("size"), 13}}},
        {QStringLiteral("StatusLine"),
         {{QStringLiteral("text"), QStringLiteral("Offline")},
          {QStringLiteral("symbol"),
           QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kestova/qml/symbols/wifi.slash.svg"))}}},
        {QStringLiteral("Chip"),
         {{QStringLiteral("text"), QStringLiteral("ROOM 4F2")}, {QStringLiteral("dot"), QColor(green)}}},
        {QStringLiteral("Card"), {{QStringLiteral("highlighted"), true}}},
        {QStringLiteral("Pill"),
         {{QStringLiteral("text"), QStringLiteral("Rendered 2")},
          {QStringLiteral("tone"), QStringLiteral("ok")},
          {QStringLiteral("dot"), true}}},
        {QStringLiteral("WarningBox"), {{QStringLiteral("text"), QStringLiteral("The disk is almost full.")}}},
        {QStringLiteral("ErrorBox"),
         {{QStringLiteral("text"),
           QStringLiteral("uv pip failed:\nERROR: No matching distribution found for Pillow")}}},
        {QStringLiteral("Spinner"), {}},
        {QStringLiteral("SegmentedTabs"),
         {{QStringLiteral("items"), QVariantList{QVariantMap{{QStringLiteral("tab"), 1},
                                                             {QStringLiteral("label"), QStringLiteral("Clips")},
                                                             {QStringLiteral("badge"), 3}},
                                                 QVariantMap{{QStringLiteral("tab"), 2},
                                                             {QStringLiteral("label"), QStringLiteral("Transcript")}}}},
          {QStringLiteral("selection"), 1}}},
        {QStringLiteral("LogoMark"), {{QStringLiteral("size"), 56}}},
    };
    for (const auto &[type, properties] : components) {
        SCOPED_TRACE(type.toStdString());
        QmlView view;
        QQuickItem *item = view.load(QStringLiteral("Kestova"), type, properties, 360);
        ASSERT_TRUE(item);
        EXPECT_GT(item->height(), 0);
        EXPECT_FALSE(view.savePng(QStringLiteral("brand-") + type).isEmpty());
        view.expectNoWarnings();
    }
}

TEST(Brand, SerifTitleSpans)
{
    const QString g = gold.name();
    const QString t = text.name();
    const struct
    {
        QString markup;
        QString styled;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("***"), QString()},
        {QStringLiteral("No content *yet.*"),
         QStringLiteral("<font color=\"%1\">No content </font><i><font color=\"%2\">yet.</font></i>").arg(t, g)},
        {QStringLiteral("*Schedule*"), QStringLiteral("<i><font color=\"%1\">Schedule</font></i>").arg(g)},
        {QStringLiteral("a**b"), QStringLiteral("<font color=\"%1\">a</font><font color=\"%1\">b</font>").arg(t)},
        {QStringLiteral("a *b"),
         QStringLiteral("<font color=\"%1\">a </font><i><font color=\"%2\">b</font></i>").arg(t, g)},
        {QStringLiteral("<b>x</b> & *<i>*"),
         QStringLiteral(
             "<font color=\"%1\">&lt;b&gt;x&lt;/b&gt; &amp; </font><i><font color=\"%2\">&lt;i&gt;</font></i>")
             .arg(t, g)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.markup.toStdString());
        QmlView view;
        QQuickItem *title = view.load(QStringLiteral("Kestova"), QStringLiteral("SerifTitle"),
                                      {{QStringLiteral("markup"), c.markup}, {QStringLiteral("size"), 30}}, 400);
        ASSERT_TRUE(title);
        EXPECT_EQ(title->property("text").toString(), c.styled);
        view.expectNoWarnings();
    }
}

// A name the user gave is one plain span: its asterisks are shown, its
// brackets escaped.
TEST(Brand, SerifTitlePlainIsOneSpan)
{
    QmlView view;
    QQuickItem *title = view.load(QStringLiteral("Kestova"), QStringLiteral("SerifTitle"),
                                  {{QStringLiteral("markup"), QStringLiteral("reel *1* <b>&.mp4")},
                                   {QStringLiteral("size"), 26},
                                   {QStringLiteral("plain"), true}},
                                  400);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(),
              QStringLiteral("<font color=\"%1\">reel *1* &lt;b&gt;&amp;.mp4</font>").arg(text.name()));
    view.expectNoWarnings();
}

// The escaped markup draws as typed: "<b>" shows its brackets, so the title
// is wider than the same words without them.
TEST(Brand, SerifTitleShowsMarkupCharactersAsTyped)
{
    QmlView plain;
    QQuickItem *a = plain.load(QStringLiteral("Kestova"), QStringLiteral("SerifTitle"),
                               {{QStringLiteral("markup"), QStringLiteral("bold")}, {QStringLiteral("size"), 30}}, 600);
    QmlView tagged;
    QQuickItem *b =
        tagged.load(QStringLiteral("Kestova"), QStringLiteral("SerifTitle"),
                    {{QStringLiteral("markup"), QStringLiteral("<b>bold")}, {QStringLiteral("size"), 30}}, 600);
    ASSERT_TRUE(a && b);
    EXPECT_GT(b->property("contentWidth").toReal(), a->property("contentWidth").toReal() + 20);
}

TEST(Brand, LogoMarkScalesWithSize)
{
    for (int size : {28, 56}) {
        SCOPED_TRACE(size);
        QmlView view;
        QQuickItem *mark =
            view.load(QStringLiteral("Kestova"), QStringLiteral("LogoMark"), {{QStringLiteral("size"), size}}, size);
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->width(), size);
        const QImage image = view.grab();
        const double u = size / 64.0;
        auto pixel = [&](double x, double y) {
            return image.pixelColor(int(x * u * image.devicePixelRatio()), int(y * u * image.devicePixelRatio()));
        };
        EXPECT_TRUE(near(pixel(32, 35), text)) << pixel(32, 35).name().toStdString();     // hub
        EXPECT_TRUE(near(pixel(32, 15), gold)) << pixel(32, 15).name().toStdString();     // crown
        EXPECT_TRUE(near(pixel(32, 26), gold)) << pixel(32, 26).name().toStdString();     // hand
        EXPECT_TRUE(near(pixel(12.5, 35), text)) << pixel(12.5, 35).name().toStdString(); // ring
        EXPECT_TRUE(near(pixel(22, 35), bg, 20)) << pixel(22, 35).name().toStdString();   // inside the ring
        view.expectNoWarnings();
    }
}

TEST(Brand, ButtonsDimWhenDisabledAndGlowOnlyInFullSize)
{
    const struct
    {
        QString type;
        double disabledOpacity;
    } buttons[] = {{QStringLiteral("GoldButton"), 0.45}, {QStringLiteral("QuietButton"), 0.4}};
    for (const auto &b : buttons) {
        for (bool compact : {false, true}) {
            SCOPED_TRACE(b.type.toStdString() + (compact ? " compact" : ""));
            QmlView view;
            QQuickItem *button =
                view.load(QStringLiteral("Kestova"), b.type,
                          {{QStringLiteral("text"), QStringLiteral("Go")}, {QStringLiteral("compact"), compact}}, 200);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->property("font").value<QFont>().pixelSize(), compact ? 14 : 15);
            EXPECT_EQ(button->property("font").value<QFont>().family(), BrandFonts().sansFamily());
            EXPECT_EQ(button->opacity(), 1.0);
            if (QQuickItem *glow = view.find(QStringLiteral("glow"))) {
                EXPECT_EQ(glow->isVisible(), !compact);
            }
            button->setEnabled(false);
            EXPECT_DOUBLE_EQ(button->opacity(), b.disabledOpacity);
            view.expectNoWarnings();
        }
    }
}

// The gold button's glow fades out from the capsule's edge, with no step
// anywhere (a plain translucent capsule would end in a hard edge).
TEST(Brand, TheGlowIsASoftShadow)
{
    const QColor glow = at(gold, 0.35);
    const QImage shadow = SoftShadow::render(QSize(200, 120), QRectF(40, 30, 120, 46), 23, glow, 7);
    const auto alpha = [&](int y) { return qAlpha(shadow.pixel(100, y)); };
    EXPECT_NEAR(alpha(53), glow.alpha(), 2);     // inside: the colour's own opacity
    EXPECT_NEAR(alpha(76), glow.alpha() / 2, 6); // at the edge: half of it
    EXPECT_EQ(alpha(76 + 21), 0);                // three deviations out: nothing
    for (int y = 60; y < 100; ++y) {
        EXPECT_LE(alpha(y + 1), alpha(y)) << y;     // fading outwards,
        EXPECT_LE(alpha(y) - alpha(y + 1), 8) << y; // without a step
    }
    EXPECT_EQ(qRed(shadow.pixel(100, 53)), gold.red() * glow.alpha() / 255); // premultiplied gold

    // In a full-size button it reaches beyond the capsule, 8 lower.
    QmlView view;
    QQuickItem *button = view.load(QStringLiteral("Kestova"), QStringLiteral("GoldButton"),
                                   {{QStringLiteral("text"), QStringLiteral("Discover content")}}, 200);
    ASSERT_TRUE(button);
    auto *item = qobject_cast<SoftShadow *>(view.find(QStringLiteral("glow")));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->radius(), 14);
    EXPECT_EQ(item->y() + item->height() / 2, button->height() / 2 + 8);
    EXPECT_EQ(item->height(), button->height() + 2 * item->spread());
    view.expectNoWarnings();
}

// One tool tip for every view: the design's dark card, hidden while a menu
// of the design is open.
TEST(Brand, ToolTipsAreThemedAndGiveWayToMenus)
{
    QmlView view;
    QQuickItem *host = view.loadData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls.Basic
import Kestova

Item {
    property alias tip: tip
    property alias menu: menu
    implicitHeight: 300
    BrandToolTip {
        id: tip
        shown: true
        delay: 0
        text: "Re-analyse this call with your current rules"
    }
    BrandMenu {
        id: menu
        Action { text: "Edit brand" }
    }
}
)"),
                                     {}, 400);
    ASSERT_TRUE(host);
    auto *tip = host->property("tip").value<QObject *>();
    auto *menu = host->property("menu").value<QObject *>();
    ASSERT_TRUE(waitFor([&] { return tip->property("visible").toBool(); }));
    auto *background = tip->property("background").value<QObject *>();
    EXPECT_EQ(colourOf(background), card);
    EXPECT_EQ(colourOf(tip->property("contentItem").value<QObject *>()), text);

    QMetaObject::invokeMethod(menu, "open");
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }));
    EXPECT_FALSE(tip->property("visible").toBool());
    QMetaObject::invokeMethod(menu, "close");
    EXPECT_TRUE(waitFor([&] { return tip->property("visible").toBool(); }));
    view.expectNoWarnings();
}

// The pieces the window shows at start, built without Qt Quick Controls:
// the button takes a click and, with the keyboard focus, Return, Enter and
// Space; its tool tip is made only once the pointer rests on it; the scroll
// bar follows its list and a drag on its handle scrolls it.
TEST(Brand, PlainPiecesWithoutControls)
{
    QmlView view;
    QQuickItem *host = view.loadData(QByteArrayLiteral(R"(
import QtQuick
import Kestova

Item {
    property alias button: button
    property alias list: list
    property alias spot: spot
    implicitHeight: 240
    PlainButton {
        id: button
        width: 40
        height: 40
        help: "Refresh recordings"
        helpDelay: 0
    }
    // A tool tip declared in a view of another folder finds its own file.
    Rectangle {
        id: spot
        y: 200
        width: 40
        height: 40
        HoverHandler {
            id: spotHover
        }
        HoverHelp {
            shown: spotHover.hovered
            text: "Anywhere"
            delay: 0
        }
    }
    ListView {
        id: list
        x: 60
        width: 200
        height: 200
        model: 50
        delegate: Item { width: 200; height: 20 }
        BrandScrollBar {
            parent: list
            target: list
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
        }
    }
}
)"),
                                     {}, 300);
    ASSERT_TRUE(host);
    auto *button = host->property("button").value<QQuickItem *>();
    QSignalSpy clicked(button, SIGNAL(clicked()));
    // The tool tip is the button's (through its loader), not in the item tree.
    const auto tipText = [button] { return button->findChild<QObject *>(QStringLiteral("toolTipText")); };
    EXPECT_EQ(tipText(), nullptr);
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicked.count(), 1);
    button->forceActiveFocus();
    EXPECT_TRUE(button->property("visualFocus").toBool());
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(&view.window(), key);
    EXPECT_EQ(clicked.count(), 4);
    QTest::mouseMove(&view.window(), QPoint(22, 22));
    ASSERT_TRUE(waitFor([&] { return button->property("hovered").toBool(); }));
    QObject *tip = nullptr;
    ASSERT_TRUE(waitFor([&] { return (tip = tipText()) != nullptr; }));
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Refresh recordings"));
    auto *spot = host->property("spot").value<QQuickItem *>();
    QTest::mouseMove(&view.window(), QPoint(20, 220));
    ASSERT_TRUE(waitFor([&] { return (tip = spot->findChild<QObject *>(QStringLiteral("toolTipText"))) != nullptr; }));
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Anywhere"));

    auto *list = host->property("list").value<QQuickItem *>();
    QQuickItem *handle = view.find(QStringLiteral("scrollHandle"));
    ASSERT_TRUE(handle);
    view.grab();
    EXPECT_NEAR(handle->height(), 200 * 200 / 1000.0, 1);
    EXPECT_EQ(handle->y(), 0);
    const QPointF grip = handle->mapToScene(QPointF(handle->width() / 2, 10));
    QTest::mousePress(&view.window(), Qt::LeftButton, {}, grip.toPoint());
    QTest::mouseMove(&view.window(), (grip + QPointF(0, 80)).toPoint());
    QTest::mouseRelease(&view.window(), Qt::LeftButton, {}, (grip + QPointF(0, 80)).toPoint());
    EXPECT_NEAR(list->property("contentY").toReal(), 80.0 / 160.0 * 800, 2);
    EXPECT_NEAR(handle->y(), 80, 1);
    view.expectNoWarnings();
}

TEST(Brand, FieldRingFollowsFocusAndMonoUsesMonospace)
{
    QmlView view;
    QQuickItem *field =
        view.load(QStringLiteral("Kestova"), QStringLiteral("BrandField"), {{QStringLiteral("mono"), true}}, 240);
    ASSERT_TRUE(field);
    // Monospace as a reader sees it: narrow and wide letters take the same
    // room. (Some monospace faces, such as Noto Sans Mono, don't say they
    // are fixed pitch although every glyph has the same advance.)
    const QFontMetricsF metrics(field->property("font").value<QFont>());
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")),
                     metrics.horizontalAdvance(QStringLiteral("MMMM")));
    EXPECT_EQ(field->property("font").value<QFont>().pixelSize(), 13);
    QQuickItem *ring = view.find(QStringLiteral("ring"));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->property("border").value<QObject *>()->property("color").value<QColor>(), line2);
    field->forceActiveFocus();
    EXPECT_EQ(ring->property("border").value<QObject *>()->property("color").value<QColor>(), at(gold, 0.7));
    view.expectNoWarnings();
}

TEST(Brand, ToggleFlipsFromBoxAndLabel)
{
    QmlView view;
    QQuickItem *toggle = view.load(QStringLiteral("Kestova"), QStringLiteral("BrandToggle"),
                                   {{QStringLiteral("text"), QStringLiteral("Post on weekdays")}}, 300);
    ASSERT_TRUE(toggle);
    view.grab();
    QQuickItem *box = view.find(QStringLiteral("box"));
    ASSERT_TRUE(box);
    EXPECT_EQ(colourOf(box), bg2);
    QTest::mouseClick(toggle->window(), Qt::LeftButton, {}, QPoint(8, int(toggle->height() / 2)));
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_EQ(colourOf(box), gold);
    QTest::mouseClick(toggle->window(), Qt::LeftButton, {}, QPoint(120, int(toggle->height() / 2)));
    EXPECT_FALSE(toggle->property("checked").toBool());
    view.expectNoWarnings();
}

TEST(Brand, PillTones)
{
    const struct
    {
        QString tone;
        QColor tint, fill, border;
    } tones[] = {
        {QStringLiteral("plain"), muted, bg2, line2},
        {QStringLiteral("ok"), green, at(green, 0.13), at(green, 0.28)},
        {QStringLiteral("work"), amber, at(amber, 0.13), at(amber, 0.28)},
        {QStringLiteral("gold"), gold2, at(gold2, 0.13), at(gold2, 0.28)},
        {QStringLiteral("danger"), red, at(red, 0.13), at(red, 0.28)},
    };
    for (const auto &t : tones) {
        SCOPED_TRACE(t.tone.toStdString());
        QmlView view;
        QQuickItem *pill = view.load(QStringLiteral("Kestova"), QStringLiteral("Pill"),
                                     {{QStringLiteral("text"), QStringLiteral("A long status that stays on one line")},
                                      {QStringLiteral("tone"), t.tone}},
                                     40);
        ASSERT_TRUE(pill);
        EXPECT_EQ(colourOf(view.find(QStringLiteral("label"))), t.tint);
        EXPECT_EQ(colourOf(pill), t.fill);
        EXPECT_EQ(pill->property("border").value<QObject *>()->property("color").value<QColor>(), t.border);
        EXPECT_GT(pill->implicitWidth(), 150); // one line at its ideal width
        EXPECT_FALSE(view.find(QStringLiteral("dot"))->isVisible());
        view.expectNoWarnings();
    }
}

TEST(Brand, ChipDotAndCardBorder)
{
    QmlView chipView;
    QQuickItem *chip = chipView.load(QStringLiteral("Kestova"), QStringLiteral("Chip"),
                                     {{QStringLiteral("text"), QStringLiteral("ROOM")}}, 200);
    ASSERT_TRUE(chip);
    const qreal without = chip->implicitWidth();
    EXPECT_FALSE(chipView.find(QStringLiteral("dot"))->isVisible());
    chip->setProperty("dot", QColor(red));
    chipView.grab();
    EXPECT_TRUE(chipView.find(QStringLiteral("dot"))->isVisible());
    EXPECT_EQ(chip->implicitWidth(), without + 7 + 8);
    EXPECT_EQ(colourOf(chip), card);
    chipView.expectNoWarnings();

    for (bool highlighted : {false, true}) {
        QmlView view;
        QQuickItem *panel = view.load(QStringLiteral("Kestova"), QStringLiteral("Card"),
                                      {{QStringLiteral("highlighted"), highlighted}}, 500);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->width(), 500);
        EXPECT_EQ(colourOf(panel), card);
        EXPECT_EQ(panel->property("border").value<QObject *>()->property("color").value<QColor>(),
                  highlighted ? at(gold, 0.5) : line);
        view.expectNoWarnings();
    }
}

TEST(Brand, WarningBoxWrapsAndKeepsItsFrameWhenEmpty)
{
    for (const QString &sentence :
         {QString(),
          QStringLiteral("The disk holding your recordings is almost full; rendering stops below one gigabyte.")}) {
        QmlView view;
        QQuickItem *box = view.load(QStringLiteral("Kestova"), QStringLiteral("WarningBox"),
                                    {{QStringLiteral("text"), sentence}}, 220);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->width(), 220);
        EXPECT_EQ(view.find(QStringLiteral("text"))->property("text").toString(), sentence);
        if (sentence.isEmpty())
            EXPECT_GE(box->height(), 30);
        else
            EXPECT_GT(box->height(), 60); // several lines
        view.expectNoWarnings();
    }
}

QVariantList tabItems(const QVariant &badge)
{
    return {QVariantMap{{QStringLiteral("tab"), QStringLiteral("clips")},
                        {QStringLiteral("label"), QStringLiteral("Clips")},
                        {QStringLiteral("badge"), badge}},
            QVariantMap{{QStringLiteral("tab"), QStringLiteral("transcript")},
                        {QStringLiteral("label"), QStringLiteral("Transcript")}}};
}

TEST(Brand, SegmentedTabsBadges)
{
    const struct
    {
        QVariant badge;
        bool shown;
        QString reads;
    } badges[] = {{3, true, QStringLiteral("3")},
                  {12345, true, QStringLiteral("12345")},
                  {0, false, QString()},
                  {-1, false, QString()},
                  {QVariant(), false, QString()}};
    for (const auto &b : badges) {
        SCOPED_TRACE(b.badge.toString().toStdString());
        QmlView view;
        QQuickItem *strip = view.load(
            QStringLiteral("Kestova"), QStringLiteral("SegmentedTabs"),
            {{QStringLiteral("items"), tabItems(b.badge)}, {QStringLiteral("selection"), QStringLiteral("transcript")}},
            400);
        ASSERT_TRUE(strip);
        QQuickItem *badge = view.find(QStringLiteral("badge"));
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->isVisible(), b.shown);
        if (b.shown) {
            EXPECT_EQ(view.find(QStringLiteral("count"))->property("text").toString(), b.reads);
            EXPECT_EQ(colourOf(view.find(QStringLiteral("count"))), gold);
            EXPECT_EQ(colourOf(badge), at(gold, 0.1));
        }
        view.expectNoWarnings();
    }
}

// A click only asks: the strip emits `picked` and leaves `selection` to its
// caller, so the gold tab is always the one the caller holds.
TEST(Brand, SegmentedTabsClickOnlyAsks)
{
    QmlView view;
    QQuickItem *strip =
        view.load(QStringLiteral("Kestova"), QStringLiteral("SegmentedTabs"),
                  {{QStringLiteral("items"), tabItems(3)}, {QStringLiteral("selection"), QStringLiteral("none")}}, 400);
    ASSERT_TRUE(strip);
    view.grab();
    QQuickItem *first = view.find(QStringLiteral("tab0"));
    QQuickItem *second = view.find(QStringLiteral("tab1"));
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->property("selected").toBool());
    EXPECT_FALSE(second->property("selected").toBool());
    EXPECT_NEAR(first->width(), second->width(), 1); // titles of other lengths share the strip

    QSignalSpy picked(strip, SIGNAL(picked(QVariant)));
    QWindow *window = strip->window();
    // In the second tab's padding, away from its title.
    QTest::mouseClick(window, Qt::LeftButton, {}, second->mapToScene(QPointF(6, second->height() / 2)).toPoint());
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), QStringLiteral("transcript"));
    EXPECT_EQ(strip->property("selection").toString(), QStringLiteral("none"));
    EXPECT_FALSE(second->property("selected").toBool());

    // The caller takes it: the tab turns gold; the selected tab asks again.
    strip->setProperty("selection", QStringLiteral("transcript"));
    EXPECT_TRUE(second->property("selected").toBool());
    QTest::mouseClick(window, Qt::LeftButton, {},
                      second->mapToScene(QPointF(second->width() / 2, second->height() / 2)).toPoint());
    ASSERT_EQ(picked.count(), 2);
    EXPECT_EQ(picked.at(1).at(0).toString(), QStringLiteral("transcript"));

    // The caller switches by itself: the strip follows.
    strip->setProperty("selection", QStringLiteral("clips"));
    EXPECT_TRUE(first->property("selected").toBool());
    EXPECT_FALSE(second->property("selected").toBool());
    EXPECT_EQ(colourOf(view.find(QStringLiteral("count"))), onGold);
    EXPECT_EQ(colourOf(view.find(QStringLiteral("badge"))), at(onGold, 0.18));
    view.expectNoWarnings();
}

} // namespace

namespace {

QStringList fontLog;

void collectFontLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArrayView(context.category) == "kestova.fonts")
        fontLog << message;
}

struct FontLogCapture
{
    FontLogCapture() : previous(qInstallMessageHandler(collectFontLog)) { fontLog.clear(); }
    ~FontLogCapture() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

// A machine's fonts: faces by PostScript name with their family, those of
// the system and those registered from files. A file registers when it
// holds "font:" followed by "<PostScript name>|<family>" lines.
class FakeFontSystem : public FontSystem
{
public:
    explicit FakeFontSystem(QMap<QString, QString> installed = {}) : faces(std::move(installed)) {}

    bool addFont(const QString &path) override
    {
        added << QFileInfo(path).fileName();
        const QByteArray bytes = readFile(path);
        if (!bytes.startsWith("font:"))
            return false;
        for (const QByteArray &line : bytes.mid(5).split('\n')) {
            const QList<QByteArray> parts = line.split('|');
            if (parts.size() == 2)
                faces.insert(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]));
        }
        return true;
    }
    QString familyOfPostScriptName(const QString &name) const override { return faces.value(name); }
    bool hasFamily(const QString &family) const override { return faces.values().contains(family); }

    QMap<QString, QString> faces;
    QStringList added;
};

const QString noFolderLine = QStringLiteral("BrandFonts: no fonts folder in the resource bundle; using system fonts");

QByteArray face(const char *postScriptName, const char *family)
{
    return QByteArray("font:") + postScriptName + '|' + family;
}

TEST(BrandFontsRegister, FindsTheBrandFacesOrTheirStandInsAndLogsWhatFallsBack)
{
    const QByteArray instrumentRegular = face("InstrumentSerif-Regular", "Instrument Serif");
    const QByteArray instrumentItalic = face("InstrumentSerif-Italic", "Instrument Serif");
    const QByteArray notoRegular = face("NotoSerifDisplay-Regular", "Noto Serif Display");
    const QByteArray notoItalic = face("NotoSerifDisplay-Italic", "Noto Serif Display");
    const QMap<QString, QString> interInstalled{{QStringLiteral("Inter-Regular"), QStringLiteral("Inter")}};
    const struct
    {
        const char *name;
        QMap<QString, QByteArray> files; // file name → contents
        QMap<QString, QString> installed;
        QStringList registered;
        QString serif;
        QString sans;
        QStringList log;
    } cases[] = {
        {"the shipped stand-ins",
         {{QStringLiteral("NotoSerifDisplay-Italic.ttf"), notoItalic},
          {QStringLiteral("NotoSerifDisplay-Regular.ttf"), notoRegular},
          {QStringLiteral("OFL.txt"), "licence"}},
         interInstalled,
         {QStringLiteral("NotoSerifDisplay-Italic.ttf"), QStringLiteral("NotoSerifDisplay-Regular.ttf")},
         QStringLiteral("Noto Serif Display"),
         QStringLiteral("Inter"),
         {}},
        {"the brand's own faces first",
         {{QStringLiteral("A.ttf"), notoRegular + '\n' + notoItalic.mid(5)},
          {QStringLiteral("B.ttf"), instrumentRegular + '\n' + instrumentItalic.mid(5) + '\n' +
                                        face("InterTight-Medium", "Inter Tight").mid(5)}},
         interInstalled,
         {QStringLiteral("A.ttf"), QStringLiteral("B.ttf")},
         QStringLiteral("Instrument Serif"),
         QStringLiteral("Inter Tight"),
         {}},
        {"otf files only: what the system has counts",
         {{QStringLiteral("InstrumentSerif-Regular.otf"), instrumentRegular},
          {QStringLiteral("InstrumentSerif-Italic.otf"), instrumentItalic}},
         interInstalled,
         {},
         QString(),
         QStringLiteral("Inter"),
         {QStringLiteral("BrandFonts: fallback in use (serif: false, sans: true)")}},
        {"an upper-case extension",
         {{QStringLiteral("SERIF.TTF"), notoRegular + '\n' + notoItalic.mid(5)}},
         {},
         {QStringLiteral("SERIF.TTF")},
         QStringLiteral("Noto Serif Display"),
         QString(),
         {QStringLiteral("BrandFonts: fallback in use (serif: true, sans: false)")}},
        {"one serif face",
         {{QStringLiteral("NotoSerifDisplay-Regular.ttf"), notoRegular}},
         interInstalled,
         {QStringLiteral("NotoSerifDisplay-Regular.ttf")},
         QString(),
         QStringLiteral("Inter"),
         {QStringLiteral("BrandFonts: fallback in use (serif: false, sans: true)")}},
        {"files that are no fonts",
         {{QStringLiteral("Broken.TTF"), "not a font"},
          {QStringLiteral("Zero.ttf"), QByteArray()},
          {QStringLiteral("notes.txt"), "not a font"}},
         {},
         {QStringLiteral("Broken.TTF"), QStringLiteral("Zero.ttf")},
         QString(),
         QString(),
         {QStringLiteral("BrandFonts: couldn't register Broken.TTF (error -1)"),
          QStringLiteral("BrandFonts: couldn't register Zero.ttf (error -1)"),
          QStringLiteral("BrandFonts: fallback in use (serif: false, sans: false)")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        for (auto file = c.files.begin(); file != c.files.end(); ++file)
            writeFile(folder.filePath(file.key()), file.value());
        FakeFontSystem fonts(c.installed);
        BrandFonts::Registration registration;
        FontLogCapture capture;
        registration.run(folder.path(), fonts);
        EXPECT_EQ(fonts.added, c.registered);
        EXPECT_EQ(registration.serifFamily, c.serif);
        EXPECT_EQ(registration.sansFamily, c.sans);
        EXPECT_EQ(fontLog, c.log);

        // A second call does nothing: no file, no line, no other family.
        registration.run(folder.path(), fonts);
        EXPECT_EQ(fonts.added, c.registered);
        EXPECT_EQ(registration.serifFamily, c.serif);
        EXPECT_EQ(fontLog, c.log);
    }
}

TEST(BrandFontsRegister, AMissingFolderFallsBackOnceAndASecondCallDoesNothing)
{
    QTemporaryDir home;
    writeFile(home.filePath(QStringLiteral("Serif.ttf")), face("NotoSerifDisplay-Regular", "Noto Serif Display"));
    for (const QString &missing : {home.filePath(QStringLiteral("fonts")), QString()}) {
        FakeFontSystem fonts({{QStringLiteral("Inter-Regular"), QStringLiteral("Inter")}});
        BrandFonts::Registration registration;
        FontLogCapture capture;
        registration.run(missing, fonts);
        EXPECT_EQ(fontLog, QStringList{noFolderLine});
        // Even the system's faces are not used: nothing was checked.
        EXPECT_TRUE(registration.sansFamily.isEmpty());
        EXPECT_TRUE(registration.serifFamily.isEmpty());

        registration.run(home.path(), fonts);
        EXPECT_EQ(fontLog.size(), 1);
        EXPECT_TRUE(fonts.added.isEmpty());
        EXPECT_TRUE(registration.sansFamily.isEmpty());
    }
}

// The folder the build puts beside the program, registered for real: the
// serif resolves by its PostScript names through fontconfig, and the views'
// families draw the regular and italic faces.
TEST(BrandFontsRegister, TheBundleFontsResolveThroughFontconfig)
{
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(KESTOVA_BUNDLE_FONTS "/NotoSerifDisplay-Regular.ttf")));
    BrandFonts::Registration registration;
    FontLogCapture capture;
    registration.run(QStringLiteral(KESTOVA_BUNDLE_FONTS), FontSystem::platform());
    EXPECT_EQ(fontLog, QStringList());
    EXPECT_EQ(registration.serifFamily, QStringLiteral("Noto Serif Display"));
    EXPECT_EQ(registration.sansFamily, QStringLiteral("Inter"));

    QFont italic(registration.serifFamily, 20);
    italic.setItalic(true);
    EXPECT_EQ(QFontInfo(italic).family(), registration.serifFamily);
    EXPECT_TRUE(QFontInfo(italic).italic());
    QFont medium(registration.sansFamily, 15);
    medium.setWeight(QFont::Medium);
    EXPECT_EQ(QFontInfo(medium).family(), QStringLiteral("Inter"));
    EXPECT_EQ(QFontInfo(medium).weight(), QFont::Medium);
}

} // namespace
