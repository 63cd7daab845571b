#include "Rendering/TemplatePreviewPainter.h"

#include "LookCases.h"
#include "QtPrinters.h"
#include "Rendering/TemplateLibrary.h"
#include "TempHome.h"

#include <QDir>
#include <QFontDatabase>
#include <QPainter>

#include <cmath>
#include <iostream>

#include <gtest/gtest.h>

namespace {

using namespace TemplatePreviewPainter;

QString family()
{
    return QFontDatabase::families().contains(QStringLiteral("Inter")) ? QStringLiteral("Inter") : QString();
}

QImage draw(const VideoTemplate &look, const BrandLook &brand = {}, double width = 300)
{
    return image(look, brand, width, {.family = family()}).convertToFormat(QImage::Format_RGB32);
}

// A look whose only layers are the scene and what the test switches on.
VideoTemplate bare()
{
    VideoTemplate look;
    look.hook.style = QStringLiteral("none");
    look.pin.style = QStringLiteral("none");
    look.captions.y = 0.95;
    look.captions.treatment = QStringLiteral("plain");
    look.motion.blur = false;
    return look;
}

bool near(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(TemplatePreviewColours, LightPaleDeepAndTextColour)
{
    struct Case
    {
        QColor colour;
        bool light;
    };
    const Case cases[] = {
        {QColor(150, 150, 150), false}, // exactly 150/255 is not light
        {QColor(151, 151, 151), true},
        {QColor(255, 0, 0), false},
        {QColor(255, 255, 0), true},
        {QColor(0xFF, 0xE0, 0x00), true},
        {QColor(0x1D, 0x5B, 0xFB), false},
        {QColor(0xFF, 0xFF, 0xFF), true},
        {QColor(), false}, // no colour counts as black
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isLight(c.colour), c.light) << c.colour.name().toStdString();
        EXPECT_EQ(textOn(c.colour), c.light ? ink() : QColor(Qt::white)) << c.colour.name().toStdString();
    }
    EXPECT_TRUE(near(pale(QColor(0x1A, 0x1C, 0x21)), QColor(228, 228, 229), 1));
    EXPECT_TRUE(near(deep(QColor(0x1A, 0x1C, 0x21)), QColor(21, 22, 26), 1));
    EXPECT_TRUE(near(pale(Qt::white), Qt::white, 0));
}

TEST(TemplatePreviewGeometry, HookCentresAndBoxWidths)
{
    struct Case
    {
        const char *style;
        double width;
        double frame;
        double boxWidth;
    };
    const Case cases[] = {
        {"box", 0.3, 300, 90 - 80 * 300.0 / 1080}, // ≈ 67.8
        {"box", 0.3, 100, 40},                     // never below 40 points
        {"card", 0.82, 1080, 0.82 * 1080 - 80},
        {"quote", 1.0, 300, 300 - 80 * 300.0 / 1080},
        {"band", 1.0, 300, 300},
        {"split", 0.9, 300, 270},
    };
    for (const Case &c : cases) {
        VideoTemplate look;
        look.hook.style = QString::fromUtf8(c.style);
        look.hook.width = c.width;
        EXPECT_NEAR(hookBoxWidth(look, c.frame), c.boxWidth, 1e-9) << c.style << " at " << c.frame;
    }

    VideoTemplate look;
    look.hook.x = 0.2;
    look.hook.y = 0.7;
    EXPECT_EQ(hookCentre(look, 300), QPointF(60, 300 * 16 / 9.0 * 0.7));
    look.hook.style = QStringLiteral("split");
    EXPECT_EQ(hookCentre(look, 300), QPointF(150, 300 * 16 / 9.0 * 0.25));
    const QRectF split = hookRect(look, 300, family());
    EXPECT_NEAR(split.height(), 300 * 16 / 9.0 * 0.5, 1e-9);
    EXPECT_NEAR(split.center().y(), 300 * 16 / 9.0 * 0.25, 1e-9);
    look.hook.style = QStringLiteral("none");
    EXPECT_TRUE(hookRect(look, 300, family()).isEmpty());
}

TEST(TemplatePreviewGeometry, HookFills)
{
    const BrandLook dark;
    BrandLook white;
    white.primary = Qt::white;
    VideoTemplate look;
    const auto fill = [&look](const char *style, const BrandLook &brand) {
        look.hook.style = QString::fromUtf8(style);
        return hookFill(look, brand);
    };
    EXPECT_FALSE(fill("overlay", dark));
    EXPECT_EQ(*fill("card", dark), pale(dark.primary));
    EXPECT_EQ(*fill("card", white), QColor(Qt::white)); // light: not paled
    EXPECT_EQ(*fill("quote", dark), deep(dark.primary));
    EXPECT_EQ(*fill("box", dark), dark.primary);
    EXPECT_EQ(*fill("band", white), QColor(Qt::white));
}

TEST(BrandLookDecoding, EachKeyOnItsOwn)
{
    struct Case
    {
        const char *json;
        QColor primary;
        QColor accent;
        std::optional<QString> font;
    };
    const QColor p = BrandLook::defaultPrimary;
    const QColor a = BrandLook::defaultAccent;
    const Case cases[] = {
        {"", p, a, std::nullopt},
        {"not json", p, a, std::nullopt},
        {R"(["#FFFFFF"])", p, a, std::nullopt},
        {R"({"primary":"#FFFFFF"})", Qt::white, a, std::nullopt},
        {R"({"primary":"red","accent":" #00ff88 "})", p, QColor(0, 255, 136), std::nullopt},
        {R"({"accent":255,"font":12})", p, a, std::nullopt},
        {R"({"font":""})", p, a, QString()},
        {R"({"font":"Inter Tight","primary":"#102030"})", QColor(0x10, 0x20, 0x30), a, QStringLiteral("Inter Tight")},
    };
    for (const Case &c : cases) {
        const BrandLook look = BrandLook::decode(QByteArray(c.json));
        EXPECT_EQ(look.primary, c.primary) << c.json;
        EXPECT_EQ(look.accent, c.accent) << c.json;
        EXPECT_EQ(look.fontName, c.font) << c.json;
    }

    TempHome home;
    EXPECT_EQ(BrandLook::load(home.path(QStringLiteral("none"))), BrandLook());
}

TEST(TemplatePreviewPixels, DimDarkensTheSceneOnly)
{
    VideoTemplate look = bare();
    look.hook.style = QStringLiteral("box");
    const QImage clear = draw(look);
    look.motion.dim = 0.5;
    const QImage dimmed = draw(look);
    const QPoint scene(20, 40);
    EXPECT_NEAR(QColor(dimmed.pixel(scene)).red(), QColor(clear.pixel(scene)).red() / 2.0, 2);
    // The hook box is drawn over the dim layer at full strength.
    const QRectF box = hookRect(look, 300, family());
    const QPoint fill(int(box.left()) + 3, int(box.center().y()));
    EXPECT_TRUE(near(dimmed.pixel(fill), BrandLook().primary)) << QColor(dimmed.pixel(fill)).name().toStdString();
    EXPECT_EQ(dimmed.pixel(fill), clear.pixel(fill));
}

TEST(TemplatePreviewPixels, ACardOnAWhitePrimaryIsWhiteWithInkText)
{
    VideoTemplate look = bare();
    look.hook.style = QStringLiteral("card");
    look.hook.shadow = false;
    BrandLook brand;
    brand.primary = Qt::white;
    for (const auto &[primary, fill] :
         {std::pair{BrandLook().primary, pale(BrandLook().primary)}, std::pair{QColor(Qt::white), QColor(Qt::white)}}) {
        brand.primary = primary;
        const QImage picture = draw(look, brand);
        const QRectF box = hookRect(look, 300, family());
        EXPECT_TRUE(near(picture.pixel(int(box.left()) + 3, int(box.center().y())), fill));
        // The darkest pixel of the box is its text, in ink ("content" is accent).
        QColor darkest = Qt::white;
        for (int y = int(box.top()) + 2; y < int(box.bottom()) - 2; ++y) {
            for (int x = int(box.left()) + 2; x < int(box.right()) - 2; ++x) {
                const QColor c = picture.pixel(x, y);
                if (c.lightness() < darkest.lightness() && c.blue() - c.red() < 40)
                    darkest = c;
            }
        }
        EXPECT_TRUE(near(darkest, ink(), 6)) << darkest.name().toStdString();
    }
}

TEST(TemplatePreviewPixels, LetterboxBarsAndSplitTop)
{
    VideoTemplate look = bare();
    look.framing = QStringLiteral("letterbox");
    const double bar = 230 * 300 / 1080.0; // ≈ 63.9 points
    QImage picture = draw(look);
    const int h = picture.height();
    for (const int y : {3, int(bar) - 2, h - int(bar) + 2, h - 4})
        EXPECT_EQ(QColor(picture.pixel(150, y)), QColor(Qt::black)) << y;
    EXPECT_NE(QColor(picture.pixel(150, int(bar) + 3)), QColor(Qt::black));

    look.framing = QStringLiteral("splitTop");
    BrandLook brand;
    brand.primary = QColor(0x33, 0x99, 0x66);
    picture = draw(look, brand);
    EXPECT_EQ(QColor(picture.pixel(150, 20)), brand.primary);
    EXPECT_EQ(QColor(picture.pixel(150, h / 2 - 3)), brand.primary);
    EXPECT_NE(QColor(picture.pixel(20, h / 2 + 10)), brand.primary);
}

TEST(TemplatePreviewPixels, BlurTouchesTheFiveLinesOnly)
{
    VideoTemplate look = bare();
    const QImage sharp = draw(look);
    look.motion.blur = true;
    const QImage blurred = draw(look);
    const double h = 300 * 16 / 9.0;
    const double gap = 0.11 * h;
    const double top = h / 2 - (10 + 4 * gap) / 2;
    int changed = 0;
    for (int y = 0; y < sharp.height(); ++y) {
        for (int x = 0; x < sharp.width(); ++x) {
            if (sharp.pixel(x, y) == blurred.pixel(x, y))
                continue;
            ++changed;
            double nearest = 1e9;
            for (int i = 0; i < 5; ++i)
                nearest = std::min(nearest, std::abs(y - (top + i * (2 + gap) + 1)));
            ASSERT_LT(nearest, 12) << "changed at " << x << "," << y;
        }
    }
    EXPECT_GT(changed, 100);
}

TEST(TemplatePreviewPixels, TheBuiltInLooksAsPictures)
{
    TempHome home;
    TemplateLibrary library(sourceBundle());
    ASSERT_EQ(library.templates().size(), 18);
    const QString folder = qEnvironmentVariable("KESTOVA_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(folder);
    QImage sheet(6 * 310, 3 * 544, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    QList<QImage> pictures;
    for (int i = 0; i < library.templates().size(); ++i) {
        const VideoTemplate &look = library.templates().at(i);
        const QImage picture = draw(look);
        EXPECT_EQ(picture.size(), QSize(300, 533));
        EXPECT_FALSE(pictures.contains(picture)) << look.id.toStdString() << " looks like another";
        pictures.append(picture);
        EXPECT_TRUE(picture.save(folder + QStringLiteral("/look-preview-") + look.id + QStringLiteral(".png")));
        painter.drawImage(QPoint((i % 6) * 310 + 5, (i / 6) * 544 + 5), picture);
    }
    painter.end();
    const QString all = folder + QStringLiteral("/look-previews.png");
    EXPECT_TRUE(sheet.save(all));
    std::cout << "pictures: " << all.toStdString() << '\n';
}

} // namespace
