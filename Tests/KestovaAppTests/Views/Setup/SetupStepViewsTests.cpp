#include "App/AppContext.h"

#include "QmlView.h"
#include "QtPrinters.h"
#include "State/Workspace.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "Updates/FakeUpdateEngine.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The wizard and the settings window over the program's context in a home
// of its own, with a set-up that succeeds at once and an update engine that
// finds no newer version without asking the update host.
class SetupStepViews : public ::testing::Test
{
protected:
    static QVariantMap sized(int height) { return {{QStringLiteral("implicitHeight"), height}}; }
    static QString text(QQuickItem *item) { return item ? item->property("text").toString() : QStringLiteral("?"); }
    static bool shown(QQuickItem *item) { return item && item->isVisible(); }
    static void picture(QmlView &view, const QString &name)
    {
        std::cout << "picture: " << view.savePng(name).toStdString() << '\n';
    }

    TempHome home;
    WorkspaceSetupRunner setup{[](const Workspace::SetupProgress &) { return std::optional<Workspace::SetupError>{}; }};
    AppContext context{
        false, QStringLiteral("1.0.0"), QCoreApplication::applicationDirPath(), setup,
        std::make_shared<FakeUpdateEngine>(Updates::CheckResult{.outcome = Updates::CheckResult::Outcome::NoUpdate})};
};

TEST_F(SetupStepViews, TheWizardsRailFooterAndPagesFollowTheSteps)
{
    QmlView view;
    ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("OnboardingView"), sized(800), 1200));
    QQuickItem *continueButton = view.find(QStringLiteral("continue"));
    ASSERT_TRUE(continueButton);
    EXPECT_FALSE(shown(view.find(QStringLiteral("back"))));
    EXPECT_FALSE(shown(view.find(QStringLiteral("closeSettings"))));
    EXPECT_EQ(text(view.find(QStringLiteral("eyebrow"))), QStringLiteral("Step 1 of 8 \u00b7 Updates"));
    EXPECT_EQ(view.find(QStringLiteral("rail-recorder"))->property("accessibleName"),
              QStringLiteral("Recorder, not started"));
    ASSERT_TRUE(waitFor([&] { return continueButton->isEnabled(); })); // the check ended
    picture(view, QStringLiteral("wizard-updates"));

    // Every page in turn, as the rail of a finished set-up opens it.
    context.onboarding().setReopened(true);
    EXPECT_TRUE(shown(view.find(QStringLiteral("closeSettings"))));
    for (const Onboarding::Step &step : Onboarding::steps()) {
        // The brand and video style views have tests of their own.
        if (step.id == QLatin1String("brandInterview") || step.id == QLatin1String("videoStyle"))
            continue;
        SCOPED_TRACE(step.id.toStdString());
        context.onboarding().jump(step.id);
        ASSERT_TRUE(waitFor([&] { return text(view.find(QStringLiteral("eyebrow"))).endsWith(step.title); }));
        EXPECT_EQ(shown(view.find(QStringLiteral("continue"))), step.id != QLatin1String("complete"));
        if (step.id == QLatin1String("complete")) {
            // As shipped, with no service address: what this copy does, and
            // the brand profile the wizard let pass, where it waits.
            // The page's header, not the rail's wordmark.
            EXPECT_TRUE(text(QmlView::findIn(view.find(QStringLiteral("page")), QStringLiteral("subtitle")))
                            .startsWith(QStringLiteral("Kestova Content System is ready to record your calls and "
                                                       "transcribe them on this computer.")));
            EXPECT_TRUE(shown(view.find(QStringLiteral("brandWaits"))));
            EXPECT_EQ(view.find(QStringLiteral("brandWaits"))->property("text").toString(),
                      QStringLiteral("Your brand profile waits for you in Settings \u2192 Brand"));
        }
        picture(view, QStringLiteral("wizard-") + step.id);
    }
    context.onboarding().setReopened(false); // "Close settings" writes nothing
    // The Buffer page looks for a stored key: a test has no keyring.
    view.expectNoWarnings({QStringLiteral("lookup: ")});
}

TEST_F(SetupStepViews, TheSettingsWindowShowsEachSectionsPageWithItsTitle)
{
    QmlView view;
    ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("SettingsView"), sized(680), 980));
    const struct
    {
        const char *section;
        const char *eyebrow;
    } cases[] = {{"recorder", "Recorder"},
                 {"consent", "Recording consent"},
                 {"systemCheck", "System check"},
                 {"updates", "Updates"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.section);
        context.settings().setSection(QString::fromUtf8(c.section));
        ASSERT_TRUE(
            waitFor([&] { return text(view.find(QStringLiteral("eyebrow"))) == QString::fromUtf8(c.eyebrow); }));
        picture(view, QStringLiteral("settings-") + QString::fromUtf8(c.section));
    }
    view.expectNoWarnings();
}

// The consent step open in the wizard and in the settings window at once:
// a tick in one shows in the other straight away.
TEST_F(SetupStepViews, AConsentAnswerShowsInEveryOpenHost)
{
    QObject wizardPage;
    QObject settingsPage;
    ConsentStepModel *wizard = context.newConsentStep(&wizardPage);
    ConsentStepModel *settings = context.newConsentStep(&settingsPage);
    QSignalSpy settingsChanged(settings, &ConsentStepModel::changed);
    wizard->setAcknowledged(true);
    EXPECT_EQ(settingsChanged.count(), 1);
    EXPECT_TRUE(settings->acknowledged());
    QSignalSpy wizardChanged(wizard, &ConsentStepModel::changed);
    settings->setAcknowledged(false);
    EXPECT_GE(wizardChanged.count(), 1);
    EXPECT_FALSE(wizard->acknowledged());
}

// An answer that can't be saved (here the preferences turn into a file no
// one can open while the wizard is open) is told where it was given: under
// the consent and recorder steps' boxes, which go back, and over
// Continue for the step taken. Before, each was only logged.
TEST_F(SetupStepViews, AnAnswerThatCantBeSavedIsToldWhereItWasGiven)
{
    QmlView view;
    ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("OnboardingView"), sized(800), 1200));
    QQuickItem *continueButton = view.find(QStringLiteral("continue"));
    QQuickItem *stepProblem = view.find(QStringLiteral("stepSaveProblem"));
    ASSERT_TRUE(continueButton && stepProblem);
    ASSERT_TRUE(waitFor([&] { return continueButton->isEnabled(); }));
    EXPECT_FALSE(shown(stepProblem));
    const QString preferences = context.onboarding().defaults().filePath();
    // The recorder's keeper, at its first look, notes on its worker thread
    // that no earlier recorder's login item is left: a save that renames a
    // new file into place, which must not fall between the two steps below.
    ASSERT_TRUE(waitFor([&] {
        return context.onboarding().defaults().isTrue(QStringLiteral("recorder.legacyLoginItemRemoved"));
    }));
    // A folder in its place: no write started before (another thread's save,
    // renamed into place) can put a file back over it.
    ASSERT_TRUE(QFile::remove(preferences) && QDir().mkdir(preferences));
    const QString unreadable = preferences + QStringLiteral(" can't be read; fix or remove it.");

    QMetaObject::invokeMethod(continueButton, "clicked");
    EXPECT_TRUE(shown(stepProblem));
    EXPECT_EQ(text(stepProblem), unreadable);
    picture(view, QStringLiteral("wizard-step-not-saved"));

    const auto page = [&] { return view.find(QStringLiteral("page"))->property("item").value<QQuickItem *>(); };
    context.onboarding().jump(QStringLiteral("consent"));
    ASSERT_TRUE(waitFor([&] { return QmlView::findIn(page(), QStringLiteral("acknowledged")) != nullptr; }));
    QQuickItem *box = QmlView::findIn(page(), QStringLiteral("acknowledged"));
    QMetaObject::invokeMethod(box, "toggle");
    QMetaObject::invokeMethod(box, "toggled");
    EXPECT_FALSE(box->property("checked").toBool());
    EXPECT_TRUE(shown(QmlView::findIn(page(), QStringLiteral("saveProblem"))));
    EXPECT_EQ(text(QmlView::findIn(page(), QStringLiteral("saveProblem"))), unreadable);
    picture(view, QStringLiteral("wizard-consent-not-saved"));

    context.onboarding().jump(QStringLiteral("recorder"));
    ASSERT_TRUE(
        waitFor([&] { return qobject_cast<RecorderStepModel *>(page()->property("model").value<QObject *>()); }));
    auto *recorder = qobject_cast<RecorderStepModel *>(page()->property("model").value<QObject *>());
    recorder->setApprovalAcknowledged(true);
    EXPECT_FALSE(recorder->approvalAcknowledged());
    EXPECT_TRUE(shown(QmlView::findIn(page(), QStringLiteral("saveProblem"))));
    EXPECT_EQ(text(QmlView::findIn(page(), QStringLiteral("saveProblem"))), unreadable);

    // With the file gone, the next answer is saved and nothing is said.
    ASSERT_TRUE(QDir(preferences).removeRecursively());
    recorder->setApprovalAcknowledged(true);
    EXPECT_TRUE(recorder->approvalAcknowledged());
    EXPECT_FALSE(shown(QmlView::findIn(page(), QStringLiteral("saveProblem"))));
    view.expectNoWarnings({QStringLiteral("Couldn't save ")}); // each refused write is logged
}

TEST_F(SetupStepViews, TheRecorderChipShowsItsState)
{
    QmlView view;
    ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("RecorderStatusView"), {}, 220));
    QQuickItem *chip = view.find(QStringLiteral("chip"));
    ASSERT_TRUE(chip);
    // Here no recorder runs.
    ASSERT_TRUE(waitFor([&] { return text(chip) == QStringLiteral("RECORDER OFF"); }));
    picture(view, QStringLiteral("recorder-chip"));
    view.expectNoWarnings();
}

} // namespace
