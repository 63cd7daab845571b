#include "Tray/MenuContent.h"

#include "CallCatalog.h"
#include "Capture/DeviceCatalog.h"
#include "DateProvider.h"
#include "Model/AppModel.h"
#include "Model/PermissionsModel.h"
#include "Model/Settings.h"
#include "Platform/LaunchAtLogin.h"
#include "SetupChecklist.h"
#include "Tray/ContentAppLauncher.h"

#include "Platform/UserNotifications.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

const QString checkPrefix = QStringLiteral("\u2713 ");
const QString crossPrefix = QStringLiteral("\u2717 ");
// A row that asks nothing of the user: no such device, or not known yet.
const QString neutralPrefix = QStringLiteral("\u2013 ");

MenuItem separator()
{
    return {};
}

MenuItem item(MenuItem::Kind kind, const QString &title, const QString &id = {})
{
    MenuItem item;
    item.kind = kind;
    item.id = id;
    item.title = title;
    return item;
}

MenuItem text(const QString &title, const QString &id = {})
{
    return item(MenuItem::Kind::text, title, id);
}

MenuItem button(const QString &title, MenuAction::Kind action, const std::optional<QString> &argument = {},
                const QString &id = {})
{
    MenuItem button = item(MenuItem::Kind::button, title, id);
    button.action = {.kind = action, .argument = argument};
    return button;
}

MenuItem toggle(const QString &title, bool checked, MenuAction::Kind action,
                const std::optional<QString> &argument = {}, const QString &id = {})
{
    MenuItem toggle = item(MenuItem::Kind::toggle, title, id);
    toggle.checked = checked;
    toggle.action = {.kind = action, .argument = argument};
    return toggle;
}

MenuItem submenu(const QString &title, QList<MenuItem> children)
{
    MenuItem submenu = item(MenuItem::Kind::submenu, title);
    submenu.children = std::move(children);
    return submenu;
}

struct DevicePicker
{
    QString title;
    const QList<CaptureDeviceInfo> &devices;
    const std::optional<CaptureDeviceInfo> &systemDefault;
    const std::optional<QString> &preference;
    QString emptyText;
    MenuAction::Kind choose;
};

MenuItem devicePicker(const DevicePicker &picker)
{
    std::optional<QString> defaultName;
    if (picker.systemDefault)
        defaultName = picker.systemDefault->localizedName;
    QList<MenuItem> rows{
        button(MenuContent::systemDefaultLabel(defaultName, !picker.preference), picker.choose),
        separator(),
    };
    for (const CaptureDeviceInfo &device : picker.devices) {
        const bool chosen = picker.preference == device.uniqueID;
        rows.append(button((chosen ? checkPrefix : QString()) + device.localizedName, picker.choose, device.uniqueID,
                           device.uniqueID));
    }
    if (picker.devices.isEmpty())
        rows.append(text(picker.emptyText));
    return submenu(picker.title, rows);
}

QList<MenuItem> devicePickers(const MenuInputs &inputs)
{
    return {
        devicePicker({.title = QStringLiteral("Camera"),
                      .devices = inputs.cameras,
                      .systemDefault = inputs.systemDefaultCamera,
                      .preference = inputs.preferredVideoDeviceID,
                      .emptyText = QStringLiteral("No cameras found"),
                      .choose = MenuAction::Kind::chooseCamera}),
        devicePicker({.title = QStringLiteral("Microphone"),
                      .devices = inputs.microphones,
                      .systemDefault = inputs.systemDefaultMicrophone,
                      .preference = inputs.preferredAudioDeviceID,
                      .emptyText = QStringLiteral("No microphones found"),
                      .choose = MenuAction::Kind::chooseMicrophone}),
    };
}

QList<MenuItem> stopItems(const MenuInputs &inputs)
{
    QList<MenuItem> items;
    if (inputs.sessionState.isRecording()) {
        items.append(button(QStringLiteral("Stop recording"), MenuAction::Kind::stopRecording));
        items.append(button(QStringLiteral("Stop and Discard"), MenuAction::Kind::stopAndDiscard));
    } else {
        items.append(button(QStringLiteral("Record now"), MenuAction::Kind::recordNow));
    }

    QList<MenuItem> settings{text(QStringLiteral("Auto-record calls in:"))};
    for (const CallAppFamily &family : CallCatalog::detectableFamilies())
        settings.append(toggle(family.displayName, !inputs.disabledCallFamilies.contains(family.id),
                               MenuAction::Kind::setAutoRecord, family.id, family.id));
    settings.append(separator());
    settings.append(toggle(QStringLiteral("Ask before recording"), inputs.askBeforeRecording,
                           MenuAction::Kind::setAskBeforeRecording));
    items.append(submenu(QStringLiteral("Settings"), settings));
    if (inputs.settingsProblem)
        items.append(text(*inputs.settingsProblem));
    return items;
}

QList<MenuItem> launchAtLoginItems(const MenuInputs &inputs)
{
    QList<MenuItem> items{
        toggle(QStringLiteral("Launch at Login"), inputs.launchAtLoginEnabled, MenuAction::Kind::setLaunchAtLogin)};
    if (inputs.launchAtLoginRequiresApproval)
        items.append(text(QStringLiteral("Approve in System Settings > General > Login Items")));
    if (inputs.launchAtLoginError)
        items.append(text(QStringLiteral("Launch at login failed: ") + *inputs.launchAtLoginError));
    return items;
}

MenuItem setupChecklist(const MenuInputs &inputs)
{
    QList<MenuItem> rows;
    const QList<SetupItem> checklist = SetupChecklist::items({.camera = inputs.cameraAccess,
                                                              .microphone = inputs.microphoneAccess,
                                                              .windowTitlesAllowed = inputs.windowTitlesAllowed});
    for (const SetupItem &item : checklist) {
        QString line = checkPrefix + item.title;
        if (item.fix)
            line = crossPrefix + item.title + QStringLiteral(": ") + *item.fix;
        else if (item.neutral)
            line = neutralPrefix + item.title;
        rows.append(text(line, item.id));
    }
    return submenu(QStringLiteral("Permissions and Setup"), rows);
}

} // namespace

MenuBarIconState MenuInputs::iconState() const
{
    return MenuBarIconStateMapper::state(sessionState.isRecording(), lastRecordingError, setupProblem);
}

MenuContent::MenuContent(AppModel &model, Settings &settings, DeviceCatalog &devices, PermissionsModel &permissions,
                         LaunchAtLogin &launchAtLogin, std::shared_ptr<const DateProvider> clock, QObject *parent)
    : QObject(parent), m_model(model), m_settings(settings), m_devices(devices), m_permissions(permissions),
      m_launchAtLogin(launchAtLogin), m_clock(std::move(clock))
{
    for (auto signal : {&AppModel::sessionStateChanged, &AppModel::statusLineChanged, &AppModel::folderSizeTextChanged,
                        &AppModel::captureWarningChanged, &AppModel::lastRecordingErrorChanged})
        connect(&m_model, signal, this, &MenuContent::changed);
    for (auto signal : {&Settings::preferredVideoDeviceIDChanged, &Settings::preferredAudioDeviceIDChanged,
                        &Settings::hasShownFirstRunWindowChanged, &Settings::disabledCallFamiliesChanged,
                        &Settings::askBeforeRecordingChanged, &Settings::saveProblemChanged})
        connect(&m_settings, signal, this, &MenuContent::changed);
    for (auto signal : {&DeviceCatalog::camerasChanged, &DeviceCatalog::microphonesChanged,
                        &DeviceCatalog::systemDefaultCameraChanged, &DeviceCatalog::systemDefaultMicrophoneChanged})
        connect(&m_devices, signal, this, &MenuContent::changed);
    connect(&m_permissions, &PermissionsModel::changed, this, &MenuContent::changed);
    connect(&m_launchAtLogin, &LaunchAtLogin::changed, this, &MenuContent::changed);
}

MenuInputs MenuContent::inputs() const
{
    return {
        .sessionState = m_model.sessionState(),
        .statusLine = m_model.statusLine(),
        .folderSizeText = m_model.folderSizeText(),
        .captureWarning = m_model.captureWarning(),
        .lastRecordingError = m_model.lastRecordingError(),
        .cameras = m_devices.cameras(),
        .microphones = m_devices.microphones(),
        .systemDefaultCamera = m_devices.systemDefaultCamera(),
        .systemDefaultMicrophone = m_devices.systemDefaultMicrophone(),
        .preferredVideoDeviceID = m_settings.preferredVideoDeviceID(),
        .preferredAudioDeviceID = m_settings.preferredAudioDeviceID(),
        .disabledCallFamilies = m_settings.disabledCallFamilies(),
        .askBeforeRecording = m_settings.askBeforeRecording(),
        .settingsProblem = m_settings.saveProblem(),
        .cameraAccess = m_permissions.cameraAccess(),
        .microphoneAccess = m_permissions.microphoneAccess(),
        .windowTitlesAllowed = m_permissions.windowTitlesAllowed(),
        .setupProblem = m_permissions.hasProblem(),
        .launchAtLoginEnabled = m_launchAtLogin.isEnabled(),
        .launchAtLoginRequiresApproval = m_launchAtLogin.requiresApproval(),
        .launchAtLoginError = m_launchAtLogin.lastError(),
    };
}

QList<MenuItem> MenuContent::items(const MenuInputs &inputs)
{
    QList<MenuItem> items{
        button(QStringLiteral("Open Kestova Content System"), MenuAction::Kind::openMainApp),
        separator(),
        text(MenuBarIconStateMapper::statusLine(inputs.iconState(), inputs.statusLine)),
    };
    if (inputs.captureWarning)
        items.append(text(QStringLiteral("Warning: ") + *inputs.captureWarning));
    items.append(separator());
    items.append(devicePickers(inputs));
    items.append(separator());
    items.append(stopItems(inputs));
    items.append(separator());
    items.append(button(QStringLiteral("Open Recordings Folder"), MenuAction::Kind::openRecordingsFolder));
    items.append(text(QStringLiteral("Recordings folder: ") + inputs.folderSizeText));
    items.append(separator());
    items.append(launchAtLoginItems(inputs));
    items.append(separator());
    items.append(setupChecklist(inputs));
    items.append(separator());
    MenuItem quit = button(QStringLiteral("Quit Kestova Recorder"), MenuAction::Kind::quit);
    quit.shortcut = QKeySequence(QKeySequence::Quit);
    items.append(quit);
    return items;
}

QString MenuContent::systemDefaultLabel(const std::optional<QString> &name, bool checked)
{
    const QString label = QStringLiteral("System default (") + name.value_or(QStringLiteral("none")) + u')';
    return checked ? checkPrefix + label : label;
}

const QString &MenuContent::contentAppMissingMessage()
{
    static const QString message =
        QStringLiteral("Kestova Content System is not installed on this computer, so it could not be opened.");
    return message;
}

void MenuContent::openMainApp()
{
    const QPointer<AppModel> model(&m_model);
    ContentAppLauncher::forThisProgram().open([model] {
        if (model)
            model->notifier().post(QStringLiteral("Kestova Recorder"), contentAppMissingMessage());
    });
}

void MenuContent::perform(const MenuAction &action, bool checked)
{
    switch (action.kind) {
    case MenuAction::Kind::none:
        return;
    case MenuAction::Kind::openMainApp:
        openMainApp();
        return;
    case MenuAction::Kind::chooseCamera:
        m_settings.setPreferredVideoDeviceID(action.argument);
        m_model.refreshStatusLine();
        return;
    case MenuAction::Kind::chooseMicrophone:
        m_settings.setPreferredAudioDeviceID(action.argument);
        m_model.refreshStatusLine();
        return;
    case MenuAction::Kind::stopRecording:
        m_model.callDetector().manualStop(m_clock->now());
        m_model.session().stopAndKeep();
        return;
    case MenuAction::Kind::stopAndDiscard:
        m_model.callDetector().manualStop(m_clock->now());
        m_model.session().stopAndDiscard();
        return;
    case MenuAction::Kind::recordNow:
        m_model.recordNowFromMenu();
        return;
    case MenuAction::Kind::setAutoRecord:
        if (action.argument)
            m_model.setAutoRecord(*action.argument, checked);
        return;
    case MenuAction::Kind::setAskBeforeRecording:
        m_settings.setAskBeforeRecording(checked);
        return;
    case MenuAction::Kind::openRecordingsFolder:
        m_model.openRecordingsFolder();
        return;
    case MenuAction::Kind::setLaunchAtLogin:
        m_launchAtLogin.set(checked);
        return;
    case MenuAction::Kind::quit:
        QCoreApplication::quit();
        return;
    }
}
