#pragma once

#include "CaptureDeviceInfo.h"
#include "MenuBarIconState.h"
#include "SessionController.h"
#include "SetupChecklist.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class AppModel;
class DateProvider;
class DeviceCatalog;
class LaunchAtLogin;
class PermissionsModel;
class Settings;

// What choosing a menu item asks for. A toggle's new value comes with the
// choice, not with the action.
struct MenuAction
{
    enum class Kind {
        none,
        openMainApp,
        // `argument`: the device's unique id; absent: the system default.
        chooseCamera,
        chooseMicrophone,
        stopRecording,
        stopAndDiscard,
        recordNow,
        // `argument`: the call family's id.
        setAutoRecord,
        setAskBeforeRecording,
        openRecordingsFolder,
        setLaunchAtLogin,
        quit,
    };

    Kind kind = Kind::none;
    std::optional<QString> argument;

    friend bool operator==(const MenuAction &, const MenuAction &) = default;
};

// One entry of the tray menu as plain data.
struct MenuItem
{
    enum class Kind {
        // Does its action when chosen.
        button,
        // A line of information: shown disabled, does nothing.
        text,
        // Carries a check mark while on; choosing it flips it.
        toggle,
        submenu,
        separator,
    };

    Kind kind = Kind::separator;
    // The identity a row takes from its data (a device's unique id, a call
    // family's id, a checklist item's id); empty otherwise.
    QString id;
    QString title;
    // A toggle's state.
    bool checked = false;
    MenuAction action;
    QKeySequence shortcut;
    QList<MenuItem> children;

    bool enabled() const { return kind != Kind::text && kind != Kind::separator; }

    friend bool operator==(const MenuItem &, const MenuItem &) = default;
};

// Everything the menu shows, read from the five objects it follows at one
// moment.
struct MenuInputs
{
    SessionState sessionState = SessionState::idle();
    QString statusLine;
    QString folderSizeText;
    std::optional<QString> captureWarning;
    std::optional<QString> lastRecordingError;

    QList<CaptureDeviceInfo> cameras;
    QList<CaptureDeviceInfo> microphones;
    std::optional<CaptureDeviceInfo> systemDefaultCamera;
    std::optional<CaptureDeviceInfo> systemDefaultMicrophone;

    std::optional<QString> preferredVideoDeviceID;
    std::optional<QString> preferredAudioDeviceID;
    QSet<QString> disabledCallFamilies;
    bool askBeforeRecording = false;
    // Why the last change of a setting was not saved.
    std::optional<QString> settingsProblem;

    DeviceAccess cameraAccess = DeviceAccess::unknown;
    DeviceAccess microphoneAccess = DeviceAccess::unknown;
    bool windowTitlesAllowed = false;
    // Camera or microphone access is missing (window titles and devices
    // that are not there never count).
    bool setupProblem = false;

    bool launchAtLoginEnabled = false;
    bool launchAtLoginRequiresApproval = false;
    std::optional<QString> launchAtLoginError;

    // The state behind the tray icon and the menu's status line.
    MenuBarIconState iconState() const;
};

// The recorder's tray menu: its items computed afresh from the model, the
// settings, the device catalogue, the permissions and the login item, and
// the actions its items ask for. It keeps no state of its own and announces
// changed() whenever one of the five objects publishes a change. Main thread
// only.
class MenuContent : public QObject
{
    Q_OBJECT

public:
    // `clock` is the model's: a manual stop tells the call detector when.
    MenuContent(AppModel &model, Settings &settings, DeviceCatalog &devices, PermissionsModel &permissions,
                LaunchAtLogin &launchAtLogin, std::shared_ptr<const DateProvider> clock, QObject *parent = nullptr);

    MenuInputs inputs() const;
    QList<MenuItem> items() const { return items(inputs()); }
    // Carries out a chosen item's action; `checked` is a toggle's new value.
    void perform(const MenuAction &action, bool checked = false);

    // The whole menu, top to bottom.
    static QList<MenuItem> items(const MenuInputs &inputs);
    // "System default (<name>)", "none" without a name, with the check-mark
    // prefix when `checked`.
    static QString systemDefaultLabel(const std::optional<QString> &name, bool checked);
    // Starts the content application, or brings it forward when it runs;
    // when it is not installed the user is told so in a notification.
    void openMainApp();
    static const QString &contentAppMissingMessage();

Q_SIGNALS:
    void changed();

private:
    AppModel &m_model;
    Settings &m_settings;
    DeviceCatalog &m_devices;
    PermissionsModel &m_permissions;
    LaunchAtLogin &m_launchAtLogin;
    std::shared_ptr<const DateProvider> m_clock;
};
