#include "Tray/KestovaRecorderApp.h"

#include "Platform/LaunchAtLogin.h"
#include "Tray/AppDelegate.h"
#include "Tray/MenuBarLabel.h"
#include "Tray/MenuBuilder.h"
#include "Tray/RecorderWindow.h"

#include "QtPrinters.h"
#include "ShellFixture.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int generousWaitMs = 30000;

QMenu *submenu(QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

QAction *action(QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (!action->menu() && action->text() == title)
            return action;
    }
    return nullptr;
}

QStringList texts(QMenu &menu)
{
    QStringList lines;
    for (QAction *action : menu.actions())
        lines.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return lines;
}

class TrayTest : public ::testing::Test, protected ShellFixture
{
protected:
    TrayTest() : tray(makeDelegate()) {}

    // Chooses an item the way a click does and lets the change arrive.
    void choose(QAction *item)
    {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
        item->trigger();
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }

    KestovaRecorderApp tray;
};

} // namespace

TEST_F(TrayTest, theTrayMenuIsTheMenuContent)
{
    QMenu &menu = tray.menu();
    QStringList expected;
    for (const MenuItem &item : tray.content().items())
        expected.append(item.kind == MenuItem::Kind::separator ? QStringLiteral("-") : item.title);
    EXPECT_EQ(texts(menu), expected);
    EXPECT_EQ(tray.trayIcon().contextMenu(), &menu);

    // Text lines are grey, toggles carry their state.
    QAction *size = action(menu, QStringLiteral("Recordings folder: ") + tray.delegate().model().folderSizeText());
    ASSERT_NE(size, nullptr);
    EXPECT_FALSE(size->isEnabled());
    QAction *login = action(menu, QStringLiteral("Launch at Login"));
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->isCheckable());
    EXPECT_FALSE(login->isChecked());
    ASSERT_NE(submenu(menu, QStringLiteral("Permissions and Setup")), nullptr);
    EXPECT_EQ(submenu(menu, QStringLiteral("Permissions and Setup"))->actions().last()->data().toString(),
              QStringLiteral("windowTitles"));
}

TEST_F(TrayTest, recordNowThenEitherStopFromTheMenu)
{
    QMenu &menu = tray.menu();
    choose(action(menu, QStringLiteral("Record now")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return action(menu, QStringLiteral("Stop recording")) != nullptr; }, generousWaitMs));
    EXPECT_NE(action(menu, QStringLiteral("Stop and Discard")), nullptr);
    EXPECT_EQ(action(menu, QStringLiteral("Record now")), nullptr);
    EXPECT_EQ(tray.label().state(), MenuBarIconState::recording());

    choose(action(menu, QStringLiteral("Stop and Discard")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return action(menu, QStringLiteral("Record now")) != nullptr; }, generousWaitMs));
    EXPECT_EQ(action(menu, QStringLiteral("Stop recording")), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.delegate().model().jobsIdle(); }, generousWaitMs));
    EXPECT_TRUE(recordings().filter(QStringLiteral(".mp4")).isEmpty()) << recordings().join(u' ').toStdString();

    choose(action(menu, QStringLiteral("Record now")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return action(menu, QStringLiteral("Stop recording")) != nullptr; }, generousWaitMs));
    choose(action(menu, QStringLiteral("Stop recording")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return tray.delegate().model().jobsIdle() && !recordings().filter(QStringLiteral(".mp4")).isEmpty(); },
        generousWaitMs))
        << recordings().join(u' ').toStdString();
    EXPECT_EQ(tray.label().state(), MenuBarIconState::idle());
}

TEST_F(TrayTest, choosingADeviceStoresItAndMovesTheCheckMark)
{
    QMenu *camera = submenu(tray.menu(), QStringLiteral("Camera"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(texts(*camera).first(), QStringLiteral("\u2713 System default (Stand-in Camera)"));

    choose(action(*camera, QStringLiteral("Stand-in Camera (freezes)")));
    EXPECT_EQ(settings->preferredVideoDeviceID(), QStringLiteral("standin:camera-frozen"));
    // The same submenu, updated where it stands.
    ASSERT_EQ(submenu(tray.menu(), QStringLiteral("Camera")), camera);
    EXPECT_EQ(texts(*camera).first(), QStringLiteral("System default (Stand-in Camera)"));
    EXPECT_NE(action(*camera, QStringLiteral("\u2713 Stand-in Camera (freezes)")), nullptr);
    EXPECT_EQ(settings->preferredAudioDeviceID(), std::nullopt);

    choose(action(*camera, QStringLiteral("System default (Stand-in Camera)")));
    EXPECT_EQ(settings->preferredVideoDeviceID(), std::nullopt);
    EXPECT_EQ(texts(*camera).first(), QStringLiteral("\u2713 System default (Stand-in Camera)"));
}

TEST_F(TrayTest, togglesChangeSettingsAndTheLoginItem)
{
    QMenu *settingsMenu = submenu(tray.menu(), QStringLiteral("Settings"));
    ASSERT_NE(settingsMenu, nullptr);
    QAction *other = action(*settingsMenu, QStringLiteral("Other apps using the microphone"));
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->isChecked());

    choose(other);
    EXPECT_FALSE(settings->disabledCallFamilies().contains(QStringLiteral("other")));
    EXPECT_TRUE(other->isChecked());
    choose(other);
    EXPECT_TRUE(settings->disabledCallFamilies().contains(QStringLiteral("other")));

    choose(action(*settingsMenu, QStringLiteral("Ask before recording")));
    EXPECT_TRUE(settings->askBeforeRecording());

    choose(action(tray.menu(), QStringLiteral("Launch at Login")));
    EXPECT_TRUE(tray.delegate().model().launchAtLogin().isEnabled());
    EXPECT_TRUE(QFile::exists(LaunchAtLogin::entryPath()));
    EXPECT_TRUE(action(tray.menu(), QStringLiteral("Launch at Login"))->isChecked());
}

// A setting whose change can't be saved keeps what is stored, in the menu
// too, and the menu says why until a change is saved.
TEST_F(TrayTest, aSettingWhoseChangeIsNotSavedGoesBackAndSaysWhy)
{
    // A folder where the preferences file belongs: it can't be read, so it
    // is not written over.
    const QString file = settings->defaults().filePath();
    ASSERT_TRUE(QDir().mkpath(file));
    const QString why = file + QStringLiteral(" can't be read; fix or remove it.");
    // The menu is made anew when a line comes or goes: each look finds it afresh.
    const auto setting = [&](const QString &title) {
        QMenu *settingsMenu = submenu(tray.menu(), QStringLiteral("Settings"));
        return settingsMenu ? action(*settingsMenu, title) : nullptr;
    };
    const QString other = QStringLiteral("Other apps using the microphone");
    const QString ask = QStringLiteral("Ask before recording");

    choose(setting(other));
    EXPECT_TRUE(settings->disabledCallFamilies().contains(QStringLiteral("other")));
    EXPECT_FALSE(setting(other)->isChecked());
    choose(setting(ask));
    EXPECT_FALSE(settings->askBeforeRecording());
    EXPECT_FALSE(setting(ask)->isChecked());
    choose(action(*submenu(tray.menu(), QStringLiteral("Camera")), QStringLiteral("Stand-in Camera (freezes)")));
    EXPECT_EQ(settings->preferredVideoDeviceID(), std::nullopt);
    EXPECT_EQ(texts(*submenu(tray.menu(), QStringLiteral("Camera"))).first(),
              QStringLiteral("\u2713 System default (Stand-in Camera)"));
    QAction *note = action(tray.menu(), why);
    ASSERT_NE(note, nullptr) << texts(tray.menu()).join(u'\n').toStdString();
    EXPECT_FALSE(note->isEnabled());

    ASSERT_TRUE(QDir(file).removeRecursively());
    choose(setting(ask));
    EXPECT_TRUE(settings->askBeforeRecording());
    EXPECT_TRUE(setting(ask)->isChecked());
    EXPECT_EQ(action(tray.menu(), why), nullptr);
    EXPECT_EQ(UserDefaults(file).boolValue(QStringLiteral("askBeforeRecording")), true);
}

// A desktop without a tray host: the recorder says so and keeps recording,
// stopping and quitting within reach through its own window.
class NoTrayTest : public ::testing::Test, protected ShellFixture
{
protected:
    NoTrayTest() : tray(makeDelegate(), false) {}

    KestovaRecorderApp tray;
};

TEST_F(NoTrayTest, theWindowTellsAndControlsTheRecorder)
{
    RecorderWindow *window = tray.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(notifier->posts, QStringList{RecorderWindow::noTrayNotification()});
    EXPECT_EQ(window->status()->text(), tray.delegate().model().statusLine());
    EXPECT_TRUE(window->quitButton()->isVisibleTo(window));
    // Its texts wrap at the window's width and show whole: the window is
    // never shorter than they need.
    const auto textsShowWhole = [&] {
        QCoreApplication::processEvents();
        EXPECT_GE(window->minimumHeight(), window->heightForWidth(window->width()));
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisibleTo(window)) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            }
        }
    };
    textsShowWhole();
    const QString shot = QDir(qEnvironmentVariable("KESTOVA_TEST_OUTPUT", QDir::tempPath()))
                             .filePath(QStringLiteral("recorder-no-tray-window.png"));
    EXPECT_TRUE(window->grab().save(shot)) << shot.toStdString();

    tray.delegate().applicationDidFinishLaunching();
    QDialog *firstRun = tray.delegate().firstRunWindow().window();
    ASSERT_NE(firstRun, nullptr);
    EXPECT_NE(firstRun->findChild<QLabel *>(QStringLiteral("noTray")), nullptr);

    ASSERT_TRUE(window->recordButton()->isVisibleTo(window));
    EXPECT_FALSE(window->stopButton()->isVisibleTo(window));
    window->recordButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->stopButton()->isVisibleTo(window); }, generousWaitMs));
    EXPECT_TRUE(window->discardButton()->isVisibleTo(window));
    textsShowWhole();
    EXPECT_TRUE(window->status()->text().startsWith(QStringLiteral("Recording ")));
    // Every button shows its whole title while recording, quitting too.
    QCoreApplication::processEvents();
    for (const QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->isVisibleTo(window)) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    }
    // The folder's size grows with the recording's file.
    const QString sizeAtStart = tray.delegate().model().folderSizeText();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return tray.delegate().model().folderSizeText() != sizeAtStart; }, generousWaitMs))
        << sizeAtStart.toStdString();
    EXPECT_TRUE(window->grab().save(QDir(qEnvironmentVariable("KESTOVA_TEST_OUTPUT", QDir::tempPath()))
                                        .filePath(QStringLiteral("recorder-no-tray-window-recording.png"))));
    window->stopButton()->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return window->recordButton()->isVisibleTo(window) && tray.delegate().model().jobsIdle() &&
                   !recordings().filter(QStringLiteral(".mp4")).isEmpty();
        },
        generousWaitMs))
        << recordings().join(u' ').toStdString();

    // Quitting closes every window first and is called off by a window
    // that refuses: the program's own close goes ahead.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

TEST(KestovaRecorderAppTests, aDisplayIsNeededUnlessAPlatformWithoutOneIsNamed)
{
    struct Case
    {
        const char *display;
        const char *wayland;
        const char *platform;
        bool hasDisplay;
    };
    const Case cases[] = {
        {":0", "", "", true},   {"", "wayland-0", "", true},    {"", "", "", false},
        {"", "", "xcb", false}, {"", "", "wayland;xcb", false}, {"", "", "offscreen", true},
    };
    const char *names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::optional<QByteArray> saved[3];
    for (int i = 0; i < 3; ++i)
        if (qEnvironmentVariableIsSet(names[i]))
            saved[i] = qgetenv(names[i]);
    for (const Case &c : cases) {
        qputenv("DISPLAY", c.display);
        qputenv("WAYLAND_DISPLAY", c.wayland);
        qputenv("QT_QPA_PLATFORM", c.platform);
        EXPECT_EQ(KestovaRecorderApp::hasDisplay(), c.hasDisplay) << c.display << c.wayland << c.platform;
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            qputenv(names[i], *saved[i]);
        else
            qunsetenv(names[i]);
    }
}

TEST(MenuBuilderTests, aNewLayoutIsBuiltAfreshAndAChosenItemReportsItsAction)
{
    const auto item = [](MenuItem::Kind kind, const QString &title) {
        MenuItem made;
        made.kind = kind;
        made.title = title;
        made.action.kind = MenuAction::Kind::setAskBeforeRecording;
        return made;
    };
    MenuItem sub = item(MenuItem::Kind::submenu, QStringLiteral("Sub"));
    sub.children = {item(MenuItem::Kind::toggle, QStringLiteral("Inner"))};

    QMenu menu;
    QList<std::pair<MenuAction, bool>> chosen;
    const MenuBuilder::Handler handler = [&](const MenuAction &action, bool checked) {
        chosen.append({action, checked});
    };
    MenuBuilder::fill(menu, {sub, item(MenuItem::Kind::text, QStringLiteral("Line"))}, handler);
    QPointer<QMenu> oldSub = submenu(menu, QStringLiteral("Sub"));
    ASSERT_TRUE(oldSub);
    oldSub->actions().first()->trigger();
    EXPECT_EQ(chosen, (QList<std::pair<MenuAction, bool>>{
                          {{.kind = MenuAction::Kind::setAskBeforeRecording, .argument = std::nullopt}, true}}));

    MenuBuilder::fill(menu, {item(MenuItem::Kind::separator, {}), item(MenuItem::Kind::button, QStringLiteral("B"))},
                      handler);
    EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("-"), QStringLiteral("B")}));
    EXPECT_TRUE(oldSub.isNull()); // no submenu is left behind
    EXPECT_EQ(menu.findChildren<QMenu *>().size(), 0);
}
