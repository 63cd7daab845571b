#include "Rendering/TemplatePreviewPainter.h"

#include "LookCases.h"
#include "QtPrinters.h"
#include "Rendering/TemplateLibrary.h"
#include "TempHome.h"

#include <QDir>
#include <QFontDatabase>
#include <QPainter>

#include <cmath>
#include <functional>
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

// The caption block, the tag line, the pinned title and the decor, case by
// case, on pixels: what each treatment, pin style and decor adds, and the
// values that add nothing.
namespace layers {

using Change = std::function<void(VideoTemplate &, BrandLook &)>;

// A look with its caption block in the middle of the frame and nothing else
// over the scene.
VideoTemplate centred(const Change &change, BrandLook &brand)
{
    VideoTemplate look = bare();
    look.captions.y = 0.5;
    if (change)
        change(look, brand);
    return look;
}

// Where the caption block (with its tag line) lies: the pixels of the
// frame's middle half that change when the block moves up out of it.
QRect blockOf(VideoTemplate look, const BrandLook &brand, double width = 300)
{
    const QImage here = draw(look, brand, width);
    look.captions.y = 0.08;
    const QImage away = draw(look, brand, width);
    QRect box;
    for (int y = here.height() / 4; y < here.height() * 3 / 4; ++y) {
        for (int x = 0; x < here.width(); ++x) {
            if (here.pixel(x, y) != away.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The pixels inside `area` of `picture` near `colour`.
QList<QPoint> pixelsNear(const QImage &picture, const QRect &area, const QColor &colour, int tolerance = 3)
{
    QList<QPoint> found;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (near(picture.pixel(x, y), colour, tolerance))
                found.append({x, y});
        }
    }
    return found;
}

QRect extent(const QList<QPoint> &points)
{
    QRect box;
    for (const QPoint &point : points)
        box |= QRect(point, QSize(1, 1));
    return box;
}

} // namespace layers

TEST(TemplatePreviewLayers, CaptionTreatmentsWordRowAndUpperCase)
{
    using namespace layers;
    const BrandLook standard;
    const QColor accent = standard.accent;
    const double fs = 64 * 300 / 1080.0; // the default caption size at W = 300

    BrandLook plainBrand;
    const VideoTemplate plainLook = centred({}, plainBrand);
    const QImage plain = draw(plainLook);
    const QRect plainBlock = blockOf(plainLook, plainBrand);
    ASSERT_FALSE(plainBlock.isEmpty());
    EXPECT_TRUE(pixelsNear(plain, plainBlock, accent, 40).isEmpty()) << "plain words are white";

    struct Case
    {
        const char *name;
        Change change;
        std::function<void(const QImage &picture, const QRect &block)> expect;
    };
    const auto treatment = [](const char *value) {
        return [value](VideoTemplate &look, BrandLook &) { look.captions.treatment = QString::fromUtf8(value); };
    };
    const auto samePicture = [&](const QImage &picture, const QRect &) { EXPECT_EQ(picture, plain); };
    // The emphasised word's mark: accent pixels over one word only.
    const auto markOnOneWord = [&](const QImage &picture, const QRect &block, int tolerance) {
        const QRect mark = extent(pixelsNear(picture, block, accent, tolerance));
        EXPECT_FALSE(mark.isEmpty());
        EXPECT_LT(mark.width(), block.width() / 2);
        EXPECT_GT(mark.left(), block.left() + 10) << "not on the first word";
        return mark;
    };
    const Case cases[] = {
        {"box: the pale primary behind ink words, an accent bar, writing in accent", treatment("box"),
         [&](const QImage &picture, const QRect &block) {
             EXPECT_GT(pixelsNear(picture, block, pale(standard.primary), 2).size(), block.width() * block.height() / 3);
             EXPECT_TRUE(near(picture.pixel(block.left() + 1, block.center().y()), accent, 3)) << "the leading bar";
             EXPECT_FALSE(near(picture.pixel(block.left() + 1, block.top() + 1), accent, 40)) << "free at the top";
             EXPECT_GT(pixelsNear(picture, block.adjusted(4, 0, 0, 0), accent, 30).size(), 20) << "writing";
             EXPECT_GT(pixelsNear(picture, block, ink(), 40).size(), 20) << "ink words";
             EXPECT_TRUE(pixelsNear(picture, block, Qt::white, 20).isEmpty()) << "no white word, no shadow";
         }},
        {"bar: an accent band across the frame", treatment("bar"),
         [&](const QImage &picture, const QRect &block) {
             EXPECT_GE(block.width(), 298);
             for (const int x : {3, 150, 296})
                 EXPECT_TRUE(near(picture.pixel(x, block.top() + 2), accent, 2)) << x;
             EXPECT_GT(pixelsNear(picture, block, Qt::white, 30).size(), 20) << "white words on the default accent";
         }},
        {"bar on a light accent: ink words, writing too",
         [](VideoTemplate &look, BrandLook &brand) {
             look.captions.treatment = QStringLiteral("bar");
             brand.accent = QColor(0xFF, 0xE0, 0x00);
         },
         [&](const QImage &picture, const QRect &block) {
             EXPECT_GT(pixelsNear(picture, block, ink(), 40).size(), 40);
             EXPECT_TRUE(pixelsNear(picture, block, Qt::white, 30).isEmpty());
         }},
        {"sticker: an accent card with a white edge, turned", treatment("sticker"),
         [&](const QImage &picture, const QRect &block) {
             const QList<QPoint> card = pixelsNear(picture, block, accent, 2);
             EXPECT_GT(card.size(), block.width() * block.height() / 3);
             EXPECT_GT(pixelsNear(picture, block, Qt::white, 20).size(), block.width() / 2) << "the white edge";
             // Turned by −4 degrees: its top edge climbs from left to right.
             int left = picture.height();
             int right = picture.height();
             for (const QPoint &p : card) {
                 if (p.x() < block.left() + block.width() / 4)
                     left = std::min(left, p.y());
                 if (p.x() > block.right() - block.width() / 4)
                     right = std::min(right, p.y());
             }
             EXPECT_GT(left - right, block.width() / 2 * std::tan(4 * M_PI / 180) * 0.8);
         }},
        {"chip: an accent chip behind writing", treatment("chip"),
         [&](const QImage &picture, const QRect &block) {
             const QRect chip = markOnOneWord(picture, block, 2);
             EXPECT_GT(chip.height(), fs * 0.9);
         }},
        {"karaoke: as chip", treatment("karaoke"),
         [&](const QImage &picture, const QRect &) {
             BrandLook brand;
             EXPECT_EQ(picture, draw(centred(treatment("chip"), brand)));
         }},
        {"marker: a translucent accent bar under writing", treatment("marker"),
         [&](const QImage &picture, const QRect &block) {
             QRect changed;
             for (int y = block.top(); y <= block.bottom(); ++y) {
                 for (int x = block.left(); x <= block.right(); ++x) {
                     const QColor c = picture.pixel(x, y);
                     if (c != QColor(plain.pixel(x, y)) && c.blue() > c.red() + 60)
                         changed |= QRect(x, y, 1, 1);
                 }
             }
             ASSERT_FALSE(changed.isEmpty());
             EXPECT_LT(changed.width(), block.width() / 2);
             EXPECT_NEAR(changed.height(), fs * 0.5, 3);
             EXPECT_TRUE(pixelsNear(picture, block, accent, 3).isEmpty()) << "at 0.8, never the pure accent";
         }},
        {"underline: a thin accent bar at writing's bottom", treatment("underline"),
         [&](const QImage &picture, const QRect &block) {
             const QRect line = markOnOneWord(picture, block, 3);
             EXPECT_LE(line.height(), 4);
         }},
        {"bigtype: writing bold, 1.25 times larger, in accent", treatment("bigtype"),
         [&](const QImage &picture, const QRect &block) {
             EXPECT_GT(block.height(), plainBlock.height() + fs * 0.15);
             markOnOneWord(picture, block, 40);
         }},
        {"color: writing in accent", treatment("color"),
         [&](const QImage &picture, const QRect &block) { markOnOneWord(picture, block, 40); }},
        {"plain", treatment("plain"), samePicture},
        {"stroke", treatment("stroke"), samePicture},
        {"glow", treatment("glow"), samePicture},
        {"pills", treatment("pills"), samePicture},
        {"mono", treatment("mono"), samePicture},
        {"an empty treatment", treatment(""), samePicture},
        {"a treatment not listed", treatment("neon"), samePicture},
        {"one word: no emphasised word, hence no chip",
         [](VideoTemplate &look, BrandLook &) {
             look.captions.treatment = QStringLiteral("chip");
             look.captions.maxWords = 1;
         },
         [&](const QImage &picture, const QRect &block) {
             BrandLook brand;
             VideoTemplate one = centred({}, brand);
             one.captions.maxWords = 1;
             EXPECT_EQ(picture, draw(one));
             EXPECT_LT(block.width(), plainBlock.width() / 2);
         }},
        {"upper case: wider capitals, the chip still on the second word",
         [](VideoTemplate &look, BrandLook &) {
             look.captions.treatment = QStringLiteral("chip");
             look.captions.uppercase = true;
         },
         [&](const QImage &picture, const QRect &block) {
             BrandLook brand;
             const QRect lower = blockOf(centred(treatment("chip"), brand), brand);
             EXPECT_GT(block.width(), lower.width() + 10);
             const QRect chip = markOnOneWord(picture, block, 2);
             EXPECT_GT(chip.width(), extent(pixelsNear(draw(centred(treatment("chip"), brand)), lower, accent, 2))
                                         .width());
         }},
        {"six words at size 100: shrunk to fit 0.92 W, on one line",
         [](VideoTemplate &look, BrandLook &) {
             look.captions.maxWords = 6;
             look.captions.size = 100;
         },
         [&](const QImage &, const QRect &block) {
             const double full = 100 * 300 / 1080.0;
             EXPECT_LE(block.width(), 300 * 0.92 + 10) << "the row, and its shadow";
             EXPECT_GT(block.width(), 300 * 0.8);
             EXPECT_NEAR(block.center().x(), 150, 2);
             EXPECT_LT(block.height(), full * 1.2) << "one line, drawn smaller";
         }},
        {"six words at size 140: smaller, never below 0.4, on one line",
         [](VideoTemplate &look, BrandLook &) {
             look.captions.maxWords = 6;
             look.captions.size = 140;
         },
         [&](const QImage &, const QRect &block) {
             const double big = 140 * 300 / 1080.0; // ≈ 38.9 points
             EXPECT_NEAR(block.center().x(), 150, 2);
             EXPECT_LT(block.height(), big) << "one line, drawn smaller";
             EXPECT_GT(block.height(), big * 0.4 * 0.9) << "never below 0.4 of its size";
         }},
        {"six words at size 400: no smaller than 0.4, still one line",
         [](VideoTemplate &look, BrandLook &) {
             look.captions.maxWords = 6;
             look.captions.size = 400;
         },
         [&](const QImage &, const QRect &block) {
             const double huge = 400 * 300 / 1080.0;
             EXPECT_GE(block.width(), 290) << "wider than the frame at 0.4";
             EXPECT_GT(block.height(), huge * 0.4 * 0.6);
             EXPECT_LT(block.height(), huge * 0.4 * 1.6);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BrandLook brand;
        const VideoTemplate look = centred(c.change, brand);
        const QRect block = blockOf(look, brand);
        ASSERT_FALSE(block.isEmpty());
        c.expect(draw(look, brand), block);
    }
}

TEST(TemplatePreviewLayers, TagLineAndPinnedTitle)
{
    using namespace layers;
    const BrandLook brand;
    // The pinned title's label: what the pin style adds to a look without it.
    const auto label = [&](const VideoTemplate &look) {
        VideoTemplate without = look;
        without.pin.style = QStringLiteral("none");
        const QImage with = draw(look, brand);
        const QImage other = draw(without, brand);
        QRect box;
        for (int y = 0; y < with.height() / 4; ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (with.pixel(x, y) != other.pixel(x, y))
                    box |= QRect(x, y, 1, 1);
            }
        }
        return std::pair{with, box};
    };

    BrandLook unused;
    VideoTemplate look = centred({}, unused);
    look.pin.style = QStringLiteral("pill");
    const auto [pill, pillBox] = label(look);
    ASSERT_FALSE(pillBox.isEmpty());
    EXPECT_NEAR(pillBox.center().y(), 300 * 16 / 9.0 * 0.12, 2);
    EXPECT_NEAR(pillBox.center().x(), 150, 2);
    EXPECT_TRUE(near(pill.pixel(pillBox.left() + 3, pillBox.center().y()), brand.primary, 8)) << "primary at 0.92";
    EXPECT_EQ(pill.pixel(pillBox.left(), pillBox.top()), draw(centred({}, unused), brand).pixel(pillBox.topLeft()))
        << "a pill's corner is round";
    EXPECT_GT(pixelsNear(pill, pillBox, Qt::white, 30).size(), 20) << "white text on the dark primary";

    look.pin.style = QStringLiteral("strip");
    const auto [strip, stripBox] = label(look);
    EXPECT_TRUE(near(strip.pixel(stripBox.left() + 1, stripBox.top() + 1), brand.accent, 3)) << "square, accent bar";
    EXPECT_TRUE(near(strip.pixel(stripBox.left() + 6, stripBox.top() + 1), brand.primary, 8));

    // A hook box hides the pinned title; the tag line shows whatever the hook.
    look.hook.style = QStringLiteral("box");
    look.pin.style = QStringLiteral("pill");
    VideoTemplate none = look;
    none.pin.style = QStringLiteral("none");
    EXPECT_EQ(draw(look, brand), draw(none, brand));
    look.pin.style = QStringLiteral("tag");
    EXPECT_NE(draw(look, brand), draw(none, brand));

    // The tag line sits above the caption, primary at 0.94 with an accent bar
    // at its leading edge.
    look.hook.style = QStringLiteral("none");
    const QRect withTag = blockOf(look, brand);
    const QRect captionOnly = blockOf(centred({}, unused), brand);
    EXPECT_GT(withTag.height(), captionOnly.height() + 36 * 300 / 1080.0);
    for (const QRect &block : {withTag, captionOnly})
        EXPECT_NEAR(block.center().y(), 300 * 16 / 9.0 * 0.5, 3) << "the block is centred on the caption's y";
    const QImage tagged = draw(look, brand);
    const QRect bar = extent(pixelsNear(tagged, withTag.adjusted(0, 0, 0, -captionOnly.height()), brand.accent, 2));
    EXPECT_LE(bar.width(), 4);
    EXPECT_GE(bar.height(), 36 * 300 / 1080.0);
    EXPECT_LT(bar.left(), withTag.left() + 6) << "at the leading edge";
    EXPECT_TRUE(near(tagged.pixel(bar.right() + 3, bar.top() + 1), brand.primary, 8));
}

TEST(TemplatePreviewLayers, Decor)
{
    using namespace layers;
    const double width = 540; // s = 0.5: every stroke on whole pixels
    const double s = width / 1080;
    const double height = width * 16 / 9;
    const int middle = int(height / 2);
    VideoTemplate look = bare();
    look.captions.y = 0.7;
    const BrandLook standard;
    const QImage none = draw(look, standard, width);
    BrandLook white;
    white.primary = Qt::white;

    struct Case
    {
        const char *decor;
        const BrandLook &brand;
        std::function<void(const QImage &)> expect;
    };
    const auto nothing = [&](const QImage &picture) { EXPECT_EQ(picture, none); };
    // The accent marks of "quoteMark": their middle row, left and right.
    const auto quoteMarks = [&](const QImage &picture) {
        const QList<QPoint> marks = pixelsNear(picture, picture.rect(), standard.accent, 3);
        const QRect left = extent(pixelsNear(picture, QRect(0, 0, int(width / 3), int(height)), standard.accent, 3));
        const QRect right =
            extent(pixelsNear(picture, QRect(int(width * 2 / 3), 0, int(width / 3), int(height)), standard.accent, 3));
        EXPECT_EQ(marks.size(), pixelsNear(picture, left, standard.accent, 3).size() +
                                    pixelsNear(picture, right, standard.accent, 3).size())
            << "nothing between the marks";
        EXPECT_GE(left.left(), int(30 * s) - 1);
        EXPECT_LE(right.right(), int(width - 30 * s) + 1);
        EXPECT_NEAR(left.center().y(), right.center().y(), 6) << "the two glyphs differ a little";
        return left.center().y();
    };
    const Case cases[] = {
        {"border", standard,
         [&](const QImage &picture) {
             EXPECT_TRUE(near(picture.pixel(5, middle), pale(standard.primary), 2));
             EXPECT_TRUE(near(picture.pixel(int(width) - 6, middle), pale(standard.primary), 2));
             EXPECT_TRUE(near(picture.pixel(int(width / 2), int(height) - 6), pale(standard.primary), 2));
             EXPECT_TRUE(near(picture.pixel(int(44 * s) + 1, middle), standard.accent, 2)) << "the inner stroke";
             EXPECT_EQ(picture.pixel(int(50 * s) + 3, middle), none.pixel(int(50 * s) + 3, middle));
         }},
        {"border", white,
         [&](const QImage &picture) { EXPECT_TRUE(near(picture.pixel(5, middle), Qt::white, 1)) << "not paled"; }},
        {"sideBar", standard,
         [&](const QImage &picture) {
             EXPECT_TRUE(near(picture.pixel(4, middle), standard.accent, 2));
             EXPECT_TRUE(near(picture.pixel(int(16 * s) + 1, middle), standard.primary, 2));
             EXPECT_EQ(picture.pixel(int(22 * s) + 3, middle), none.pixel(int(22 * s) + 3, middle));
             EXPECT_TRUE(near(picture.pixel(4, 20), standard.accent, 2)) << "the whole height";
         }},
        {"gradient", standard,
         [&](const QImage &picture) {
             for (int y = 0; y < middle - 1; y += 7)
                 EXPECT_EQ(picture.pixel(20, y), none.pixel(20, y)) << y;
             const int low = int(height) - 8;
             const double alpha = 0.78 * (low + 0.5 - height / 2) / (height / 2);
             EXPECT_NEAR(QColor(picture.pixel(20, low)).red(), QColor(none.pixel(20, low)).red() * (1 - alpha), 3);
         }},
        {"quoteMark", standard,
         [&](const QImage &picture) {
             const int atSeventy = quoteMarks(picture);
             VideoTemplate higher = look;
             higher.decor = QStringLiteral("quoteMark");
             higher.captions.y = 0.4;
             const int atForty = quoteMarks(draw(higher, standard, width));
             EXPECT_NEAR(atSeventy - atForty, height * 0.3, 2) << "level with the caption";
         }},
        {"none", standard, nothing},
        {"topGradient", standard, nothing},
        {"corners", standard, nothing},
        {"frame", standard, nothing},
        {"sparkles", standard, nothing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.decor);
        VideoTemplate decorated = look;
        decorated.decor = QString::fromUtf8(c.decor);
        c.expect(draw(decorated, c.brand, width));
    }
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
