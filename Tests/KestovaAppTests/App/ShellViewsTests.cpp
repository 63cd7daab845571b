#include "App/AppContext.h"

#include "Brand/BrandInterview.h"
#include "Brand/BrandProfile.h"
#include "QmlView.h"
#include "QtPrinters.h"
#include "State/AppState.h"
#include "State/Workspace.h"
#include "State/WorkspaceSetupRunner.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "Updates/FakeUpdateEngine.h"
#include "Views/Window/WindowGeometry.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQuickItem>
#include <QScreen>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <iostream>

namespace {

QString savePng(QQuickWindow &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("KESTOVA_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.grabWindow().save(path, "PNG")) << path.toStdString();
    return path;
}

// The program's context in a home of its own, with a set-up that succeeds at
// once, so that the views' system checks pass, and an update engine that
// finds no newer version without asking the update host.
class ShellViews : public ::testing::Test
{
protected:
    TempHome home;
    WorkspaceSetupRunner setup{[](const Workspace::SetupProgress &progress) {
        progress(QStringLiteral("Creating workspace…"));
        return std::optional<Workspace::SetupError>{};
    }};
    AppContext context{
        false, QStringLiteral("1.0.0"), QCoreApplication::applicationDirPath(), setup,
        std::make_shared<FakeUpdateEngine>(Updates::CheckResult{.outcome = Updates::CheckResult::Outcome::NoUpdate})};

    static QVariantMap sized() { return {{QStringLiteral("implicitHeight"), 900}}; }

    // A window type of the module, made by the view's engine (so that its
    // warnings are collected).
    static std::unique_ptr<QQuickWindow> window(QmlView &view, const QString &type)
    {
        QQmlComponent component(&view.engine());
        component.setData(QStringLiteral("import Kestova\n%1 {}\n").arg(type).toUtf8(), QUrl());
        auto *made = qobject_cast<QQuickWindow *>(component.isReady() ? component.create() : nullptr);
        EXPECT_TRUE(made) << component.errorString().toStdString();
        return std::unique_ptr<QQuickWindow>(made);
    }
};

TEST_F(ShellViews, EveryViewLoadsWithoutWarnings)
{
    std::unique_ptr<SystemCheck> check(context.newSystemCheck(nullptr));
    const struct
    {
        const char *type;
        QVariantMap properties;
        int width;
    } views[] = {
        {"RootView", sized(), 1440},
        {"OnboardingView", sized(), 1200},
        {"ContentView", sized(), 1200},
        {"SettingsView", sized(), 980},
        {"SystemCheckStep", {{QStringLiteral("check"), QVariant::fromValue(check.get())}}, 560},
    };
    for (const auto &v : views) {
        SCOPED_TRACE(v.type);
        QmlView view;
        ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QString::fromUtf8(v.type), v.properties, v.width));
        ASSERT_TRUE(waitFor([&] { return !check->running(); }));
        std::cout << "picture: " << view.savePng(QStringLiteral("kestova-") + QString::fromUtf8(v.type)).toStdString()
                  << '\n';
        view.expectNoWarnings();
    }
    EXPECT_TRUE(context.launch().started()); // the content view started the pipeline
}

// The selected recording's pane takes the whole column beside the rail, not
// its own natural size.
TEST_F(ShellViews, TheSelectedRecordingsPaneFillsTheColumn)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Videos/Kestova");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile recording(folder + QStringLiteral("/2026-03-05_0900.mp4"));
    ASSERT_TRUE(recording.open(QIODevice::WriteOnly));
    recording.write(QByteArray(2048, 'x'));
    recording.close();

    QmlView view;
    ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("ContentView"), sized(), 1200));
    QQuickItem *holder = view.find(QStringLiteral("detail"));
    ASSERT_TRUE(holder);
    // The pane is made over the frames after the selection, inside its
    // loader.
    QQuickItem *pane = nullptr;
    ASSERT_TRUE(waitFor([&] {
        QList<QQuickItem *> items = holder->childItems();
        while (!items.isEmpty() && !pane) {
            QQuickItem *item = items.takeFirst();
            if (QString::fromUtf8(item->metaObject()->className()).startsWith(u"RecordingDetail"))
                pane = item;
            items.append(item->childItems());
        }
        return pane != nullptr;
    }));
    EXPECT_GT(holder->width(), 900);
    EXPECT_GT(holder->height(), 600);
    EXPECT_EQ(pane->width(), holder->width());
    EXPECT_EQ(pane->height(), holder->height());
}

TEST_F(ShellViews, TheMainWindowAndTheSettingsWindow)
{
    QmlView view;
    const auto main = window(view, QStringLiteral("Main"));
    ASSERT_TRUE(main);
    EXPECT_EQ(main->objectName(), QStringLiteral("main"));
    EXPECT_EQ(main->title(), QStringLiteral("Kestova Content System"));
    // The test's screen (800 × 800) is smaller than the windows: they fit
    // it, leaving the desktop room for their title bars.
    const QSize screen = main->screen()->availableGeometry().size();
    ASSERT_LT(screen.height(), 900);
    const auto least = [&](QSize wanted) { return wanted.boundedTo(screen - WindowGeometry::decorations); };
    EXPECT_EQ(main->size(), QSize(1440, 900).boundedTo(screen));
    EXPECT_FALSE(main->isVisible()); // the program shows it, unless started in the background
    main->show();
    EXPECT_EQ(main->minimumSize(), least(QSize(960, 640))); // the wizard shows
    std::cout << "picture: " << savePng(*main, QStringLiteral("kestova-Main")).toStdString() << '\n';

    context.commands().settings();
    QQuickWindow *settings = main->findChild<QQuickWindow *>(QStringLiteral("settings"));
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->minimumSize(), least(QSize(980, 680)));
    std::cout << "picture: " << savePng(*settings, QStringLiteral("kestova-SettingsWindow")).toStdString() << '\n';

    // A manual check shows its outcome on the Updates page, also when it
    // finds nothing (the main window's banner shows offers only).
    settings->close();
    context.commands().checkForUpdates();
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(context.settings().section(), QStringLiteral("updates"));
    QQuickItem *card = nullptr;
    ASSERT_TRUE(waitFor(
        [&] { return (card = QmlView::findIn(settings->contentItem(), QStringLiteral("updateCard"))) != nullptr; }));
    std::cout << "picture: " << savePng(*settings, QStringLiteral("kestova-SettingsWindow-updates")).toStdString()
              << '\n';

    // Made when asked for, over the middle of the main window.
    EXPECT_FALSE(main->findChild<QObject *>(QStringLiteral("about")));
    context.commands().about();
    QObject *about = main->findChild<QObject *>(QStringLiteral("about"));
    ASSERT_TRUE(about);
    ASSERT_TRUE(waitFor([&] { return about->property("opened").toBool(); }));
    const QRectF box(about->property("x").toReal(), about->property("y").toReal(), about->property("width").toReal(),
                     about->property("height").toReal());
    EXPECT_NEAR(box.center().x(), main->width() / 2.0, 2);
    EXPECT_NEAR(box.center().y(), main->height() / 2.0, 2);
    view.expectNoWarnings();
}

TEST_F(ShellViews, ContinueWaitsForEachStepThenTheLastStepOpensTheContent)
{
    QmlView view;
    QQuickItem *root = view.load(QStringLiteral("Kestova"), QStringLiteral("RootView"), sized(), 1440);
    ASSERT_TRUE(root);
    EXPECT_FALSE(context.launch().started());
    QQuickItem *continueButton = view.find(QStringLiteral("continue"));
    ASSERT_TRUE(continueButton);
    EXPECT_FALSE(view.find(QStringLiteral("back"))->isVisible());
    // The updates page's check ends: no newer version.
    ASSERT_TRUE(waitFor([&] { return continueButton->isEnabled(); }));
    QMetaObject::invokeMethod(continueButton, "clicked");
    EXPECT_EQ(context.onboarding().current(), QStringLiteral("systemCheck"));
    EXPECT_TRUE(view.find(QStringLiteral("back"))->isVisible());
    ASSERT_TRUE(waitFor([&] { return continueButton->isEnabled(); })); // the check passed
    QMetaObject::invokeMethod(continueButton, "clicked");
    EXPECT_EQ(context.onboarding().current(), QStringLiteral("recorder"));
    EXPECT_FALSE(continueButton->isEnabled()); // a new page starts not ready

    context.onboarding().jump(QStringLiteral("complete"));
    QQuickItem *open = nullptr;
    ASSERT_TRUE(waitFor([&] { return (open = view.find(QStringLiteral("openKestova"))) != nullptr; }));
    EXPECT_FALSE(continueButton->isVisible());
    QMetaObject::invokeMethod(open, "clicked");
    EXPECT_TRUE(context.onboarding().onboardingComplete());
    ASSERT_TRUE(waitFor([&] { return view.find(QStringLiteral("content")) != nullptr; }));
    EXPECT_TRUE(context.launch().started());
    EXPECT_TRUE(waitFor([&] { return view.find(QStringLiteral("onboarding")) == nullptr; }));

    context.onboarding().setReopened(true); // the wizard again, from the main window
    ASSERT_TRUE(waitFor([&] { return view.find(QStringLiteral("onboarding")) != nullptr; }));
    view.expectNoWarnings();
}

// The shipped configuration has no service address: the brand step says
// so, Continue passes it, the record has it done and the profile stays not
// set up (nothing pretends an interview happened).
TEST_F(ShellViews, WithoutAServiceTheBrandStepIsPassedAndTheProfileLeftAlone)
{
    ASSERT_FALSE(context.brandInterview().hasService());
    context.onboarding().jump(QStringLiteral("brandInterview"));
    QmlView view;
    ASSERT_TRUE(view.load(QStringLiteral("Kestova"), QStringLiteral("OnboardingView"), sized(), 1200));
    QQuickItem *continueButton = view.find(QStringLiteral("continue"));
    ASSERT_TRUE(continueButton);
    ASSERT_TRUE(view.find(QStringLiteral("noService")));
    EXPECT_TRUE(continueButton->isEnabled());
    view.savePng(QStringLiteral("kestova-brand-step-no-service"));
    QMetaObject::invokeMethod(continueButton, "clicked");
    EXPECT_EQ(context.onboarding().current(), QStringLiteral("videoStyle"));
    EXPECT_TRUE(context.onboarding().completed().contains(QStringLiteral("brandInterview")));
    EXPECT_FALSE(context.brandInterview().complete());
    EXPECT_FALSE(BrandProfile::isComplete(std::nullopt));
    EXPECT_FALSE(QFileInfo::exists(Workspace::root() + QStringLiteral("/settings.json")) &&
                 readFile(Workspace::root() + QStringLiteral("/settings.json")).contains("interviewComplete"));
    EXPECT_FALSE(QFileInfo::exists(AppState::shared().root + QStringLiteral("/brand-interview.json")));
    view.expectNoWarnings();
}

} // namespace

