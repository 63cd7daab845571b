#include "Views/Brand/SymbolImageProvider.h"
#include "Views/Brand/ThumbnailImageProvider.h"
#include "Views/Shared/ViewSlots.h"

#include "QmlView.h"
#include "QtPrinters.h"

#include <QDir>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(KestovaPlugin)

namespace {

const QColor gold(0xd4, 0xaf, 0x5f);

// How many pixels an image draws, and how many of its solid ones are not
// `colour` (allowing for rounding).
struct Drawn
{
    int pixels = 0;
    int otherColour = 0;
};

Drawn drawn(const QImage &image, const QColor &colour)
{
    Drawn result;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            ++result.pixels;
            if (qAlpha(pixel) > 200 &&
                (std::abs(qRed(pixel) - colour.red()) > 8 || std::abs(qGreen(pixel) - colour.green()) > 8 ||
                 std::abs(qBlue(pixel) - colour.blue()) > 8))
                ++result.otherColour;
        }
    return result;
}

TEST(SymbolImages, EveryNameDrawsInOneColour)
{
    const QStringList names = SymbolImageProvider::names();
    // The symbols the views ask for, among them the project's own drawings.
    for (const char *needed :
         {"arrow.clockwise", "plus", "gearshape", "magnifyingglass", "xmark.circle.fill", "video", "trash", "checkmark",
          "chevron.right", "sparkles", "text.quote", "play.fill", "pause.fill", "calendar", "ellipsis", "wifi.slash"})
        EXPECT_TRUE(names.contains(QLatin1String(needed))) << needed;
    // A contact sheet of every symbol, to look at.
    QImage sheet(8 * 48, int((names.size() + 7) / 8) * 48, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x12, 0x11, 0x10));
    QPainter painter(&sheet);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(SymbolImageProvider::shapeFile(name)) << "no shape";
        const QImage image = SymbolImageProvider::render(name, gold, 32);
        const int at = int(names.indexOf(name));
        painter.drawImage(QPoint(at % 8 * 48 + 8, at / 8 * 48 + 8), image);
        ASSERT_EQ(image.size(), QSize(32, 32));
        const Drawn result = drawn(image, gold);
        EXPECT_GT(result.pixels, 20) << "draws nothing";
        EXPECT_EQ(result.otherColour, 0);
    }
    painter.end();
    const QString folder = qEnvironmentVariable("KESTOVA_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/shared-symbols.png")));
}

TEST(SymbolImages, AddressesAndColours)
{
    const struct
    {
        const char *text;
        std::optional<QColor> colour;
    } cases[] = {
        {"gold", gold},
        {"faint", QColor(0x8a, 0x82, 0x77)},
        {"#d4af5f", gold},
        {"d4af5f", gold},
        {"#80d4af5f", QColor(0xd4, 0xaf, 0x5f, 0x80)},
        {"", std::nullopt},
        {"golden", std::nullopt},
        {"#d4af5", std::nullopt},
        {"#zzzzzz", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SymbolImageProvider::colour(QString::fromUtf8(c.text)), c.colour);
    }

    SymbolImageProvider provider;
    QSize size;
    // As a view writes it: a QML colour appended to the address.
    const QImage trash = provider.requestImage(QStringLiteral("trash/#d4af5f"), &size, QSize(24, 24));
    EXPECT_EQ(size, QSize(24, 24));
    EXPECT_GT(drawn(trash, gold).pixels, 20);
    // Unknown names and colours: a transparent square, never a failure.
    for (const char *id : {"no.such.symbol/gold", "trash/golden", "../../etc/passwd/gold"}) {
        SCOPED_TRACE(id);
        const QImage empty = provider.requestImage(QString::fromUtf8(id), &size, QSize(16, 16));
        EXPECT_EQ(size, QSize(16, 16));
        EXPECT_EQ(drawn(empty, gold).pixels, 0);
    }
}

TEST(ThumbnailImages, StillsAreCroppedToFillWithRoundCorners)
{
    // A wide still: red left third, green middle, blue right third.
    QImage still(300, 100, QImage::Format_RGB32);
    still.fill(Qt::green);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            still.setPixel(x, y, qRgb(255, 0, 0));
            still.setPixel(x + 200, y, qRgb(0, 0, 255));
        }
    const QImage image = ThumbnailImageProvider::rounded(still, QSize(64, 64), 6);
    ASSERT_EQ(image.size(), QSize(64, 64));
    // A square target keeps the centre (green) only, corners cleared.
    EXPECT_EQ(image.pixel(32, 32), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(2, 32), qRgb(0, 255, 0));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(63, 63)), 0);
    EXPECT_EQ(qAlpha(image.pixel(6, 0)), 255);

    // Without a store (or a still) the address gives a transparent image of the asked size.
    ThumbnailImageProvider provider(nullptr);
    QSize size;
    const QImage none =
        provider.requestImage(QStringLiteral("2026-12-12_10-00-00?radius=6&rev=1"), &size, QSize(64, 36));
    EXPECT_EQ(size, QSize(64, 36));
    EXPECT_EQ(qAlpha(none.pixel(32, 18)), 0);
}

TEST(ViewSlots, GiveOnlyViewsOfTheModule)
{
    // A view is found in whichever screen's folder holds it.
    EXPECT_EQ(ViewSlots::source(QStringLiteral("ContentView")),
              QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kestova/qml/Window/ContentView.qml")));
    EXPECT_EQ(ViewSlots::source(QStringLiteral("InviteSheet")),
              QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kestova/qml/Sheets/InviteSheet.qml")));
    EXPECT_EQ(ViewSlots::source(QStringLiteral("Main")),
              QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kestova/qml/Main.qml")));
    // Neither a path nor a design-system piece (qml/Brand/Pill.qml) is a view.
    for (const char *name : {"NoSuchView", "", "Brand/Pill", "Pill", "Window/ContentView", "../ContentView",
                             "contentView", "ContentView.qml"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ViewSlots::source(QString::fromUtf8(name)).isEmpty());
    }
}

TEST(ViewSlots, FillWithTheirPropertiesAndStayEmptyWithoutWarnings)
{
    QmlView view;
    QQuickItem *host = view.loadData(R"(
import QtQuick
import Kestova
Column {
    id: host
    property string label: "Queued"
    property int key: 1
    ViewSlot { objectName: "present"; view: "StatusPill"; properties: ({ label: host.label, dot: true, notAProperty: 1 }); identity: host.key }
    ViewSlot { objectName: "missing"; view: "NoSuchSheet"; properties: ({ label: host.label }) }
    ViewSlot { objectName: "sheetSlot"; view: "DeleteRecordingSheet"; properties: ({ model: null, files: [] }) }
}
)",
                                     {}, 300);
    ASSERT_TRUE(host);
    QQuickItem *present = view.find(QStringLiteral("present"));
    QQuickItem *missing = view.find(QStringLiteral("missing"));
    ASSERT_TRUE(present && missing);
    auto *pill = present->property("item").value<QQuickItem *>();
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->property("label").toString(), QStringLiteral("Queued"));
    EXPECT_TRUE(pill->property("dot").toBool());
    EXPECT_FALSE(missing->property("filled").toBool());
    // A sheet is made (not drawn in the slot), also when offered more than it has.
    QQuickItem *sheetSlot = view.find(QStringLiteral("sheetSlot"));
    ASSERT_TRUE(sheetSlot);
    QObject *sheet = sheetSlot->property("item").value<QObject *>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(qobject_cast<QQuickItem *>(sheet));
    EXPECT_EQ(sheetSlot->height(), 0);
    // It is placed over the whole window, not inside the empty slot.
    EXPECT_EQ(sheet->property("parent").value<QQuickItem *>(), view.window().contentItem());

    // New properties reach the same view; a new identity makes a fresh one.
    host->setProperty("label", QStringLiteral("Transcribing…"));
    EXPECT_EQ(present->property("item").value<QQuickItem *>(), pill);
    EXPECT_EQ(pill->property("label").toString(), QStringLiteral("Transcribing…"));
    const QPointer<QQuickItem> old(pill);
    host->setProperty("key", 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *fresh = present->property("item").value<QQuickItem *>();
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(old.isNull() || old.data() != fresh);
    EXPECT_EQ(fresh->property("label").toString(), QStringLiteral("Transcribing…"));
    view.expectNoWarnings();
}

// A host whose flag drives a sheet, as the views use one.
const QByteArray sheetHost = R"(
import QtQuick
import QtQuick.Controls.Basic
import Kestova
Item {
    id: host
    width: 640; height: 480
    property bool showing: true
    property int cancels: 0
    Sheet {
        objectName: "sheet"
        shown: host.showing
        onDismissed: host.showing = false
        onCancelled: host.cancels += 1
        Column {
            spacing: 12
            SerifTitle { markup: "Delete *this call?*" }
            BrandText { text: "It goes to the Trash. <b>Nothing</b> is lost." ; color: Brand.muted; size: 14 }
            Image { source: "image://symbol/trash/" + Brand.red; sourceSize: Qt.size(20, 20) }
        }
    }
}
)";

TEST(Sheet, EscapeClosesAndSetsTheFlagBack)
{
    QmlView view;
    QQuickItem *host = view.loadData(sheetHost, {}, 640);
    ASSERT_TRUE(host);
    host->setHeight(480);
    view.window().resize(640, 480);
    view.window().show();
    view.window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window()));
    QObject *sheet = host->findChild<QObject *>(QStringLiteral("sheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, 5000));
    view.savePng(QStringLiteral("shared-sheet"));

    QTest::keyClick(&view.window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }, 5000));
    EXPECT_FALSE(host->property("showing").toBool());
    EXPECT_EQ(host->property("cancels").toInt(), 1);

    // The flag opens it again; setting it back closes it without a cancel.
    host->setProperty("showing", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, 5000));
    host->setProperty("showing", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }, 5000));
    EXPECT_EQ(host->property("cancels").toInt(), 1);
    view.expectNoWarnings();
}

TEST(BrandMenu, EntriesTogglesSubmenusAndKeys)
{
    QmlView view;
    QQuickItem *host = view.loadData(R"(
import QtQuick
import QtQuick.Controls.Basic
import Kestova
Item {
    id: host
    width: 420; height: 360
    property bool auto: true
    property string chosen
    function openMenu() { menu.popup(10, 10) }
    BrandMenu {
        id: menu
        objectName: "menu"
        Action { text: "Transcribe new calls automatically"; checkable: true; checked: host.auto; onToggled: host.auto = checked }
        Action { text: "Add video…"; onTriggered: host.chosen = text }
        BrandMenuSeparator {}
        BrandMenu {
            title: "Setup steps"
            Action { text: "Updates"; onTriggered: host.chosen = text }
        }
    }
}
)",
                                     {}, 420);
    ASSERT_TRUE(host);
    host->setHeight(360);
    view.window().resize(420, 360);
    view.window().show();
    view.window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window()));
    QObject *menu = host->findChild<QObject *>(QStringLiteral("menu"));
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(host, "openMenu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 5000));
    view.savePng(QStringLiteral("shared-menu"));

    // Down twice reaches "Add video…"; Return chooses it and closes the menu.
    QTest::keyClick(&view.window(), Qt::Key_Down);
    QTest::keyClick(&view.window(), Qt::Key_Down);
    QTest::keyClick(&view.window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 5000));
    EXPECT_EQ(host->property("chosen").toString(), QStringLiteral("Add video…"));

    // The toggle writes back; Escape closes without choosing.
    QMetaObject::invokeMethod(host, "openMenu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 5000));
    QTest::keyClick(&view.window(), Qt::Key_Down);
    QTest::keyClick(&view.window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 5000));
    EXPECT_FALSE(host->property("auto").toBool());
    QMetaObject::invokeMethod(host, "openMenu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 5000));
    QTest::keyClick(&view.window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 5000));
    EXPECT_EQ(host->property("chosen").toString(), QStringLiteral("Add video…"));
    view.expectNoWarnings();
}

TEST(BrandText, FollowsTheFontRuleAndShowsTextAsTyped)
{
    QmlView view;
    QQuickItem *text = view.load(QStringLiteral("Kestova"), QStringLiteral("BrandText"),
                                 {{QStringLiteral("text"), QStringLiteral("<b>5 & 6</b>")},
                                  {QStringLiteral("size"), 10.5},
                                  {QStringLiteral("weight"), QFont::DemiBold},
                                  {QStringLiteral("tracking"), 0.3}},
                                 200);
    ASSERT_TRUE(text);
    const QFont font = text->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 11); // pixel sizes are whole: the nearest
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_NEAR(font.letterSpacing(), 0.3, 0.01);
    EXPECT_EQ(text->property("textFormat").toInt(), 0); // Text.PlainText
    text->setProperty("serif", true);
    text->setProperty("italic", true);
    const QFont serif = text->property("font").value<QFont>();
    EXPECT_TRUE(serif.italic());
    EXPECT_EQ(serif.weight(), QFont::Normal);
    view.expectNoWarnings();
}

} // namespace
