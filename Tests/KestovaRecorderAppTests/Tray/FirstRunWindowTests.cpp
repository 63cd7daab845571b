#include "Model/PermissionsModel.h"
#include "Model/Settings.h"
#include "SetupChecklist.h"
#include "Tray/FirstRunWindow.h"

#include "QtPrinters.h"
#include "TempHome.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Permissions whose probes answer what the test says.
struct Granted
{
    DeviceAccess camera = DeviceAccess::granted;
    DeviceAccess microphone = DeviceAccess::granted;
    bool windowTitles = true;

    PermissionProbes probes()
    {
        return {.camera = [this] { return camera; },
                .microphone = [this] { return microphone; },
                .windowTitles = [this] { return windowTitles; }};
    }
};

struct RowView
{
    QString text;
    bool satisfied = false;
};

RowView row(FirstRunWindow &window, const QString &id)
{
    auto *widget = window.view()->findChild<QWidget *>(id);
    if (!widget)
        return {};
    return {.text = widget->findChild<QLabel *>(QStringLiteral("text"))->text(),
            .satisfied = widget->findChild<QLabel *>(QStringLiteral("symbol"))->property("satisfied").toBool()};
}

// Notes, at the moment the setup window first shows, what the stored
// first-run flag says.
class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(QString defaultsPath) : m_defaultsPath(std::move(defaultsPath)) {}
    std::optional<bool> storedAtShow;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Show && dialog && !storedAtShow)
            storedAtShow = UserDefaults(m_defaultsPath).boolValue(QStringLiteral("hasShownFirstRunWindow"));
        return false;
    }

private:
    QString m_defaultsPath;
};

} // namespace

TEST(FirstRunWindowTests, showsTheChecklistAndReturnClosesIt)
{
    TempHome home;
    Granted granted{.camera = DeviceAccess::denied, .microphone = DeviceAccess::granted, .windowTitles = true};
    PermissionsModel permissions(granted.probes());
    permissions.refresh();
    FirstRunWindow window(permissions);
    EXPECT_EQ(window.window(), nullptr);

    window.show();
    QDialog *dialog = window.window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kestova Recorder Setup"));
    EXPECT_EQ(window.view()->width(), 460);

    const RowView camera = row(window, QStringLiteral("camera"));
    EXPECT_EQ(camera.text, *SetupChecklist::items({.camera = DeviceAccess::denied}).at(0).fix); // its fix
    EXPECT_FALSE(camera.satisfied);
    const RowView microphone = row(window, QStringLiteral("microphone"));
    EXPECT_EQ(microphone.text, QStringLiteral("Microphone access"));
    EXPECT_TRUE(microphone.satisfied);
    EXPECT_TRUE(row(window, QStringLiteral("windowTitles")).satisfied);

    const QString png = home.path(QStringLiteral("first-run.png"));
    ASSERT_TRUE(dialog->grab().save(png));
    if (const QString keep = qEnvironmentVariable("KESTOVA_TEST_SCREENSHOTS"); !keep.isEmpty())
        dialog->grab().save(keep + QStringLiteral("/first-run.png"));
    EXPECT_FALSE(QImage(png).isNull());

    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("noTray")), nullptr) << "a tray is there";
    EXPECT_FALSE(dialog->findChildren<QLabel *>().isEmpty());
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("FaceTime"))) << "Linux apps only";

    // Granting the camera while the window is open turns its row satisfied.
    granted.camera = DeviceAccess::granted;
    permissions.refresh();
    EXPECT_EQ(row(window, QStringLiteral("camera")).text, QStringLiteral("Camera access"));
    EXPECT_TRUE(row(window, QStringLiteral("camera")).satisfied);

    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());

    // The window-title row is read again when the same window comes back.
    granted.windowTitles = false;
    window.show();
    EXPECT_EQ(window.window(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(row(window, QStringLiteral("windowTitles")).satisfied);

    window.view()->doneButton()->click();
    EXPECT_FALSE(dialog->isVisible());
}

TEST(FirstRunWindowTests, flagIsStoredBeforeTheWindowShowsAndOnlyTheFirstStartShowsIt)
{
    TempHome home;
    const QString defaultsPath = home.path(QStringLiteral("defaults.ini"));
    Granted granted;
    PermissionsModel permissions(granted.probes());
    {
        Settings settings{UserDefaults(defaultsPath)};
        ShowWatcher watcher(defaultsPath);
        qApp->installEventFilter(&watcher);
        FirstRunWindow window(permissions);
        EXPECT_TRUE(window.showOnce(settings));
        qApp->removeEventFilter(&watcher);
        ASSERT_TRUE(window.window() && window.window()->isVisible());
        EXPECT_EQ(watcher.storedAtShow, std::optional<bool>(true));
    }
    // The next start of the recorder, even without Done having been pressed.
    Settings settings{UserDefaults(defaultsPath)};
    FirstRunWindow window(permissions);
    EXPECT_FALSE(window.showOnce(settings));
    EXPECT_EQ(window.window(), nullptr);
}

// No tray: the window says so and how to get one; a device that is not
// there is a neutral row, not a missing permission.
TEST(FirstRunWindowTests, withoutATraySaysHowToGetOne)
{
    TempHome home;
    Granted granted{.camera = DeviceAccess::notFound, .microphone = DeviceAccess::granted, .windowTitles = false};
    PermissionsModel permissions(granted.probes());
    permissions.refresh();
    FirstRunWindow window(permissions);
    window.setTrayAvailable(false);
    window.show();
    ASSERT_NE(window.window(), nullptr);
    const QLabel *noTray = window.window()->findChild<QLabel *>(QStringLiteral("noTray"));
    ASSERT_NE(noTray, nullptr);
    EXPECT_TRUE(noTray->text().contains(QStringLiteral("gnome-shell-extension-appindicator")));
    const RowView camera = row(window, QStringLiteral("camera"));
    EXPECT_EQ(camera.text, QStringLiteral("No camera was found: recordings have sound only."));
    EXPECT_FALSE(camera.satisfied);
    if (const QString keep = qEnvironmentVariable("KESTOVA_TEST_SCREENSHOTS"); !keep.isEmpty())
        window.window()->grab().save(keep + QStringLiteral("/first-run-no-tray.png"));
}
