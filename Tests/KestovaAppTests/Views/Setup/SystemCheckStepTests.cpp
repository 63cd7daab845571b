#include "Views/Setup/SystemCheck.h"
#include "Views/Setup/WizardSteps.h"

#include "QmlView.h"
#include "QtPrinters.h"
#include "State/Workspace.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "WaitFor.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(WizardSteps, EyebrowAndHeadlineOfAStep)
{
    const WizardSteps steps;
    const struct
    {
        const char *step;
        bool inSettings;
        const char *eyebrow;
    } cases[] = {
        {"updates", false, "Step 1 of 8 · Updates"},
        {"systemCheck", false, "Step 2 of 8 · System check"},
        {"complete", false, "Step 8 of 8 · All set"},
        {"recorder", true, "Recorder"},
        {"elsewhere", false, ""},
        {"", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(steps.eyebrow(QString::fromUtf8(c.step), c.inSettings), QString::fromUtf8(c.eyebrow));
    }
    EXPECT_EQ(steps.headline(QStringLiteral("systemCheck")), QStringLiteral("Everything, *installed for you*"));
    EXPECT_EQ(steps.headline(QStringLiteral("recorder")), QStringLiteral("Capture, *don't create*"));
    EXPECT_EQ(steps.headline(QStringLiteral("elsewhere")), QString());

    // The last step's subtitle says what this copy does with a call: the
    // original promise only where both hold.
    EXPECT_EQ(steps.completeSubtitle(true, true),
              QStringLiteral("Kestova Content System is ready to turn your calls into reels and posts. Your next call "
                             "is already content."));
    EXPECT_EQ(steps.completeSubtitle(true, false),
              QStringLiteral("Kestova Content System is ready to turn your calls into reels and posts: after a call, "
                             "click Discover content to make them."));
    for (const bool autoContent : {true, false})
        EXPECT_EQ(steps.completeSubtitle(false, autoContent),
                  QStringLiteral("Kestova Content System is ready to record your calls and transcribe them on this "
                                 "computer. Turning them into reels and posts needs the Kestova service, and this copy "
                                 "has no address for it (\"apiURL\" in the bundle's config.json)."));
}

// The step on a set-up that says what it does, then passes or fails at the
// video tools.
class SystemCheckStepTest : public ::testing::Test
{
protected:
    TempHome home;
    UserDefaults defaults{home.path(QStringLiteral("defaults.ini"))};
    bool failVideo = false;
    WorkspaceSetupRunner runner{[this](const Workspace::SetupProgress &progress) {
        progress(QStringLiteral("Creating workspace…"));
        progress(QStringLiteral("Installing video tools…"));
        if (failVideo)
            return std::optional(Workspace::SetupError{QStringLiteral("uv: no matching distribution for Pillow")});
        progress(QStringLiteral("Downloading the speech model…"));
        return std::optional<Workspace::SetupError>{};
    }};
    SystemCheck check{runner, defaults, QStringLiteral("1.2.0")};

    QStringList statuses(QmlView &view)
    {
        QStringList words;
        for (int row = 0; row < 3; ++row) {
            QQuickItem *item = view.find(QStringLiteral("item%1").arg(row));
            words << (item ? item->property("status").toString() : QString());
        }
        return words;
    }
    QQuickItem *load(QmlView &view, bool inSettings = false)
    {
        return view.load(
            QStringLiteral("Kestova"), QStringLiteral("SystemCheckStep"),
            {{QStringLiteral("check"), QVariant::fromValue(&check)}, {QStringLiteral("inSettings"), inSettings}}, 560);
    }
};

TEST_F(SystemCheckStepTest, RunsOnScreenThenIsRestoredAsPassed)
{
    {
        QmlView view;
        QQuickItem *step = load(view);
        ASSERT_TRUE(step);
        EXPECT_EQ(view.find(QStringLiteral("eyebrow"))->property("text").toString(),
                  QStringLiteral("Step 2 of 8 · System check"));
        ASSERT_TRUE(waitFor([&] { return step->property("ready").toBool(); }));
        EXPECT_EQ(statuses(view),
                  (QStringList{QStringLiteral("READY"), QStringLiteral("READY"), QStringLiteral("READY")}));
        EXPECT_EQ(check.log().last(), QStringLiteral("Everything is ready."));
        // The header no longer says it is installing.
        EXPECT_EQ(view.find(QStringLiteral("subtitle"))->property("text").toString(),
                  QStringLiteral("The video tools and the speech model are installed — nothing for you to configure."));
        EXPECT_TRUE(view.find(QStringLiteral("runAgain"))->isVisible());
        EXPECT_FALSE(view.find(QStringLiteral("failure"))->isVisible());
        view.grab(); // lays the step out, and the window follows its height
        view.savePng(QStringLiteral("system-check-step-passed"));
        view.expectNoWarnings();
    }
    // Shown again (here: in the settings window) in the same version: no
    // set-up runs, everything is ready at once.
    SystemCheck again{runner, defaults, QStringLiteral("1.2.0")};
    QmlView view;
    QQuickItem *step =
        view.load(QStringLiteral("Kestova"), QStringLiteral("SystemCheckStep"),
                  {{QStringLiteral("check"), QVariant::fromValue(&again)}, {QStringLiteral("inSettings"), true}}, 560);
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->property("ready").toBool());
    EXPECT_FALSE(again.running());
    EXPECT_EQ(again.log(), QStringList{SystemCheck::restoredLine()});
    EXPECT_EQ(view.find(QStringLiteral("eyebrow"))->property("text").toString(), QStringLiteral("System check"));
    view.expectNoWarnings();
}

TEST_F(SystemCheckStepTest, AFailureShowsTheItemTheSentenceAndRetry)
{
    failVideo = true;
    QmlView view;
    QQuickItem *step = load(view);
    ASSERT_TRUE(step);
    ASSERT_TRUE(waitFor([&] { return !check.running(); }));
    EXPECT_FALSE(step->property("ready").toBool());
    EXPECT_EQ(statuses(view),
              (QStringList{QStringLiteral("READY"), QStringLiteral("FAILED"), QStringLiteral("WAITING")}));
    EXPECT_TRUE(view.find(QStringLiteral("failure"))->isVisible());
    EXPECT_EQ(view.find(QStringLiteral("error"))->property("text").toString(),
              QStringLiteral("uv: no matching distribution for Pillow"));
    EXPECT_TRUE(view.find(QStringLiteral("errorText"))->property("selectByMouse").toBool());
    EXPECT_EQ(view.find(QStringLiteral("errorLead"))->property("text").toString(), // not a network failure
              QStringLiteral("The set-up stopped before everything was installed. What it said is below."));
    EXPECT_FALSE(view.find(QStringLiteral("runAgain"))->isVisible());
    // The header no longer says it is installing: it points at the card.
    EXPECT_EQ(view.find(QStringLiteral("subtitle"))->property("text").toString(),
              QStringLiteral("Not everything is installed yet — what stopped the set-up is below."));
    view.grab(); // lays the step out, and the window follows its height
    view.savePng(QStringLiteral("system-check-step-failed"));

    failVideo = false;
    QMetaObject::invokeMethod(view.find(QStringLiteral("retry")), "clicked");
    ASSERT_TRUE(waitFor([&] { return step->property("ready").toBool(); }));
    EXPECT_FALSE(view.find(QStringLiteral("failure"))->isVisible());
    EXPECT_EQ(view.find(QStringLiteral("subtitle"))->property("text").toString(), SystemCheck::installedSubtitle());
    view.expectNoWarnings();
}

// Offline, on a page as high as the wizard's at the window's least size
// (its footer below): the plain sentence with Retry beside it, pip's words
// in a box of their own under them, and the card scrolled into the page
// however long the log grew; Tab reaches Retry.
TEST(SystemCheckStepOffline, SaysSoWithRetryBesideTheSentenceInView)
{
    TempHome home;
    UserDefaults defaults{home.path(QStringLiteral("defaults.ini"))};
    QString pip = QStringLiteral("uv pip failed:\n");
    for (int i = 4; i >= 0; --i)
        pip +=
            QStringLiteral("WARNING: Retrying (Retry(total=%1, connect=None, read=None, redirect=None, status=None)) "
                           "after connection broken by 'NewConnectionError('<pip._vendor.urllib3.connection."
                           "HTTPSConnection object at 0x7f3c2a1b5d50>: Failed to establish a new connection: "
                           "[Errno -3] Temporary failure in name resolution')': /simple/faster-whisper/\n")
                .arg(i);
    pip += QStringLiteral("ERROR: No matching distribution found for faster-whisper==1.2.1");
    WorkspaceSetupRunner runner{[&](const Workspace::SetupProgress &progress) {
        for (int i = 0; i < 12; ++i)
            progress(QStringLiteral("Creating workspace… step %1 of a long log").arg(i));
        progress(QStringLiteral("Installing video tools…"));
        return std::optional(Workspace::SetupError{pip});
    }};
    SystemCheck check{runner, defaults, QStringLiteral("1.2.0")};
    QmlView view;
    // The wizard's page: the step 72 below its top, in a column 560 wide.
    QQuickItem *page = view.loadData(QByteArrayLiteral(R"(
import QtQuick
import Kestova

Flickable {
    id: page
    required property SystemCheck check
    implicitHeight: 560
    contentWidth: width
    contentHeight: step.height + 72 + 48
    clip: true
    SystemCheckStep {
        id: step
        x: 64
        y: 72
        width: 560
        check: page.check
    }
}
)"),
                                     {{QStringLiteral("check"), QVariant::fromValue(&check)}}, 720);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return !check.running() && check.error(); }));
    const auto rect = [&](const char *name) {
        QQuickItem *item = view.find(QString::fromLatin1(name));
        return item ? item->mapRectToItem(page, QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    // Placed by the layout and scrolled on the next turn.
    ASSERT_TRUE(waitFor([&] {
        view.grab();
        return rect("failure").top() >= 0 && rect("failure").bottom() <= page->height();
    })) << "the card at "
        << rect("failure").top() << ", the page " << page->height() << " high";
    QQuickItem *lead = view.find(QStringLiteral("errorLead"));
    ASSERT_TRUE(lead->isVisible());
    EXPECT_EQ(lead->property("text").toString(),
              QStringLiteral("Couldn't reach the internet to download the video tools and the speech model. Connect, "
                             "then press Retry."));
    ASSERT_TRUE(view.find(QStringLiteral("retry"))->isVisible());
    const QRectF retry = rect("retry");
    const QRectF sentence = rect("errorLead");
    const QRectF box = rect("error");
    EXPECT_LT(retry.top(), sentence.bottom()) << "beside the sentence";
    EXPECT_GE(retry.left(), sentence.right());
    EXPECT_LE(retry.bottom(), box.top()) << "above the box";
    EXPECT_EQ(view.find(QStringLiteral("errorText"))->property("text").toString(), pip);
    QQuickItem *boxScroller = view.find(QStringLiteral("errorScroller"));
    EXPECT_LT(boxScroller->height(), boxScroller->property("contentHeight").toDouble());
    EXPECT_GT(page->property("contentY").toDouble(), 0) << "the log pushed the card below the page's first screen";
    view.savePng(QStringLiteral("system-check-offline"));

    view.window().show();
    view.window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window()));
    QQuickItem *button = view.find(QStringLiteral("retry"));
    for (int i = 0; i < 8 && !button->hasActiveFocus(); ++i)
        QTest::keyClick(&view.window(), Qt::Key_Tab);
    ASSERT_TRUE(button->hasActiveFocus());
    EXPECT_TRUE(button->property("visualFocus").toBool());
    EXPECT_TRUE(QmlView::findIn(button, QStringLiteral("focusRing"))->isVisible());
    view.expectNoWarnings();
}

} // namespace
