#include "Tray/MenuBarIconAnimator.h"
#include "Tray/MenuBarIconRenderer.h"
#include "Tray/MenuBarLabel.h"

#include "QtPrinters.h"

#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

using MenuBarIconRenderer::Appearance;

namespace {

// Drawn at ten pixels per point, so positions given in points are exact.
constexpr int probeSize = 180;
constexpr double pixelsPerPoint = probeSize / MenuBarIconRenderer::sizePoints;

const QPointF dotCentre(14.5, 14.5);
const QPointF faceCentre(9.0, 9.874);
const QPointF knobCentre(9.0, 3.403);

QImage probeImage(const MenuBarIconState &state, double time = 0, bool reduceMotion = false,
                  Appearance appearance = Appearance::light)
{
    return MenuBarIconRenderer::image(state, time, reduceMotion, appearance, probeSize);
}

QColor at(const QImage &image, QPointF points)
{
    return image.pixelColor((points * pixelsPerPoint).toPoint());
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Every pixel whose centre lies at [inner, outer] points from `centre` and
// inside the face's stroke (so the glyph would cover it if nothing was cut
// out); counts those that are not fully transparent.
struct RingScan
{
    int inspected = 0;
    int painted = 0;
};
RingScan scanRing(const QImage &image, QPointF centre, double inner, double outer)
{
    RingScan scan;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPointF point((x + 0.5) / pixelsPerPoint, (y + 0.5) / pixelsPerPoint);
            const double fromCentre = distance(point, centre);
            const double fromFace = distance(point, faceCentre);
            if (fromCentre < inner || fromCentre > outer || fromFace < 5.9 || fromFace > 6.9)
                continue;
            ++scan.inspected;
            if (image.pixelColor(x, y).alpha() != 0)
                ++scan.painted;
        }
    }
    return scan;
}

struct DotCase
{
    const char *name;
    MenuBarIconState state;
    double time;
    bool reduceMotion;
    QColor colour;
    double opacity;
};

void PrintTo(const DotCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatusDotTest : public ::testing::TestWithParam<DotCase>
{
};

} // namespace

TEST_P(StatusDotTest, dotHasTheStateColourAndOpacity)
{
    const DotCase &c = GetParam();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor dot = at(probeImage(c.state, c.time, c.reduceMotion, appearance), dotCentre);
        EXPECT_NEAR(dot.alpha(), c.opacity * 255, 2);
        EXPECT_NEAR(dot.red(), c.colour.red(), 4);
        EXPECT_NEAR(dot.green(), c.colour.green(), 4);
        EXPECT_NEAR(dot.blue(), c.colour.blue(), 4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, StatusDotTest,
    ::testing::Values(
        DotCase{"idleGrey", MenuBarIconState::idle(), 0.5, false, QColor(142, 142, 147), 1.0},
        DotCase{"errorRed", MenuBarIconState::error(QStringLiteral("x")), 0.5, false, QColor(255, 59, 48), 1.0},
        DotCase{"recordingAtWholeSecond", MenuBarIconState::recording(), 7.0, false, QColor(52, 199, 89), 1.0},
        DotCase{"recordingMidCycle", MenuBarIconState::recording(), 7.5, false, QColor(52, 199, 89), 0.35},
        DotCase{"recordingQuarterCycle", MenuBarIconState::recording(), 0.25, false, QColor(52, 199, 89), 0.675},
        DotCase{"recordingReducedMotionIsSteady", MenuBarIconState::recording(), 7.5, true, QColor(52, 199, 89), 1.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MenuBarIconRendererTests, ringsAroundDotAndKnobAreCutOutOfTheFace)
{
    const QImage image = probeImage(MenuBarIconState::recording(), 0.5);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0); // the background itself

    const RingScan dotGap = scanRing(image, dotCentre, 3.3, 4.0);
    ASSERT_GT(dotGap.inspected, 20);
    EXPECT_EQ(dotGap.painted, 0);

    const RingScan knobGap = scanRing(image, knobCentre, 2.1, 2.5);
    ASSERT_GT(knobGap.inspected, 20);
    EXPECT_EQ(knobGap.painted, 0);

    // The face itself is drawn where nothing is cut out: its left edge.
    EXPECT_EQ(at(image, QPointF(faceCentre.x() - 6.471, faceCentre.y())).alpha(), 255);
}

TEST(MenuBarIconRendererTests, glyphFollowsThePanelAppearance)
{
    const QPointF faceLeft(faceCentre.x() - 6.471, faceCentre.y());
    const QPointF hand(9.0, 6.5);
    for (const QPointF &point : {faceLeft, hand}) {
        EXPECT_EQ(at(probeImage(MenuBarIconState::idle(), 0, false, Appearance::light), point), QColor(Qt::black));
        EXPECT_EQ(at(probeImage(MenuBarIconState::idle(), 0, false, Appearance::dark), point), QColor(Qt::white));
    }
    QPalette darkPanel;
    darkPanel.setColor(QPalette::Window, QColor(30, 30, 30));
    EXPECT_EQ(MenuBarIconRenderer::appearanceOf(darkPanel), Appearance::dark);
    darkPanel.setColor(QPalette::Window, QColor(240, 240, 240));
    EXPECT_EQ(MenuBarIconRenderer::appearanceOf(darkPanel), Appearance::light);
}

TEST(MenuBarIconRendererTests, iconCarriesEveryTraySizeAndTheDescriptionNamesTheState)
{
    const QIcon icon = MenuBarIconRenderer::icon(MenuBarIconState::idle(), 0, false, Appearance::light);
    for (const int size : {16, 22, 24, 32, 48, 44, 64, 96})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;

    EXPECT_EQ(MenuBarIconRenderer::accessibilityDescription(MenuBarIconState::idle()),
              QStringLiteral("Kestova Recorder: idle"));
    EXPECT_EQ(MenuBarIconRenderer::accessibilityDescription(MenuBarIconState::recording()),
              QStringLiteral("Kestova Recorder: recording"));
    EXPECT_EQ(MenuBarIconRenderer::accessibilityDescription(MenuBarIconState::error(QStringLiteral("Disk full"))),
              QStringLiteral("Kestova Recorder: error, Disk full"));
}

namespace {

// An animator over a clock and a reduced-motion setting the test sets.
struct AnimatorFixture
{
    double now = 100.5;
    bool reduceMotion = false;
    MenuBarIconAnimator *make(QObject *parent = nullptr)
    {
        return new MenuBarIconAnimator([this] { return now; }, [this] { return reduceMotion; }, parent);
    }
};

constexpr int generousWaitMs = 10000;

} // namespace

TEST(MenuBarIconAnimatorTests, ticksOnlyWhileWantedAndKeepsTheLastTime)
{
    AnimatorFixture fixture;
    std::unique_ptr<MenuBarIconAnimator> animator(fixture.make());
    EXPECT_EQ(animator->time(), 0.0);
    EXPECT_FALSE(animator->isTicking());

    animator->setWantsAnimation(true);
    EXPECT_TRUE(animator->isTicking());
    EXPECT_TRUE(QTest::qWaitFor([&] { return animator->time() == 100.5; }, generousWaitMs));

    animator->setWantsAnimation(false);
    EXPECT_FALSE(animator->isTicking());
    fixture.now = 200;
    QTest::qWait(3 * MenuBarIconAnimator::frameIntervalMs);
    EXPECT_EQ(animator->time(), 100.5);
}

TEST(MenuBarIconAnimatorTests, reducedMotionStopsAndResumesTheTimer)
{
    AnimatorFixture fixture;
    fixture.reduceMotion = true;
    std::unique_ptr<MenuBarIconAnimator> animator(fixture.make());
    EXPECT_TRUE(animator->reduceMotion());
    animator->setWantsAnimation(true);
    EXPECT_FALSE(animator->isTicking());

    QSignalSpy changes(animator.get(), &MenuBarIconAnimator::reduceMotionChanged);
    fixture.reduceMotion = false;
    animator->reduceMotionSettingChanged();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(animator->isTicking());

    animator->reduceMotionSettingChanged(); // no change: no signal, still ticking
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(animator->isTicking());

    fixture.reduceMotion = true;
    animator->reduceMotionSettingChanged();
    EXPECT_FALSE(animator->isTicking());
}

TEST(MenuBarLabelTests, trayIconFollowsTheStateAndAnimatesOnlyWhileRecording)
{
    AnimatorFixture fixture;
    fixture.now = 0.5; // mid-cycle: the pulse is at its faintest
    QSystemTrayIcon tray;
    MenuBarLabel label(&tray, fixture.make());
    const auto dot = [&] { return tray.icon().pixmap(QSize(48, 48)).toImage().pixelColor(38, 38); };

    EXPECT_EQ(tray.toolTip(), QStringLiteral("Kestova Recorder: idle"));
    EXPECT_FALSE(label.animator()->isTicking());
    EXPECT_EQ(dot().alpha(), 255);

    label.setState(MenuBarIconState::recording());
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Kestova Recorder: recording"));
    EXPECT_TRUE(label.animator()->isTicking());
    // Before the first tick the clock still reads 0: a full-strength dot.
    EXPECT_EQ(dot().alpha(), 255);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(dot().alpha() - 89) <= 2; }, generousWaitMs));

    label.setState(MenuBarIconState::error(QStringLiteral("Camera lost")));
    EXPECT_FALSE(label.animator()->isTicking());
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Kestova Recorder: error, Camera lost"));
    EXPECT_EQ(dot(), QColor(255, 59, 48));
}
