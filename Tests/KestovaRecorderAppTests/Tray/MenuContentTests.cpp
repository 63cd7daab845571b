#include "Tray/MenuContent.h"

#include "CallCatalog.h"
#include "SetupChecklist.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const CaptureDeviceInfo builtInCamera{
    .uniqueID = QStringLiteral("/dev/video0"), .localizedName = QStringLiteral("Integrated Camera"), .isBuiltIn = true};
const CaptureDeviceInfo usbCamera{
    .uniqueID = QStringLiteral("/dev/video2"), .localizedName = QStringLiteral("USB Camera"), .isBuiltIn = false};
const CaptureDeviceInfo headset{.uniqueID = QStringLiteral("alsa_input.usb-headset"),
                                .localizedName = QStringLiteral("Headset Microphone"),
                                .isBuiltIn = false};

// Everything granted, idle, one camera and one microphone, no preferences.
MenuInputs idleInputs()
{
    MenuInputs inputs;
    inputs.statusLine = QStringLiteral("Idle");
    inputs.folderSizeText = QStringLiteral("12.3 MB");
    inputs.cameras = {builtInCamera, usbCamera};
    inputs.microphones = {headset};
    inputs.systemDefaultCamera = builtInCamera;
    inputs.systemDefaultMicrophone = headset;
    inputs.disabledCallFamilies = {QStringLiteral("other")};
    inputs.cameraAccess = DeviceAccess::granted;
    inputs.microphoneAccess = DeviceAccess::granted;
    inputs.windowTitlesAllowed = true;
    return inputs;
}

// One line per item, submenus indented: "-" a separator, "(...)" a disabled
// text, "[x] "/"[ ] " a toggle, "> " a submenu, a button as its title.
void outline(const QList<MenuItem> &items, QStringList &lines, const QString &indent = {})
{
    for (const MenuItem &item : items) {
        switch (item.kind) {
        case MenuItem::Kind::separator:
            lines.append(indent + u'-');
            break;
        case MenuItem::Kind::text:
            lines.append(indent + u'(' + item.title + u')');
            break;
        case MenuItem::Kind::toggle:
            lines.append(indent + (item.checked ? u"[x] "_s : u"[ ] "_s) + item.title);
            break;
        case MenuItem::Kind::button:
            lines.append(indent + item.title);
            break;
        case MenuItem::Kind::submenu:
            lines.append(indent + u"> "_s + item.title);
            outline(item.children, lines, indent + u"  "_s);
            break;
        }
    }
}

QStringList topLevel(const MenuInputs &inputs)
{
    QStringList lines;
    QList<MenuItem> items = MenuContent::items(inputs);
    for (MenuItem &item : items)
        item.children.clear();
    outline(items, lines);
    return lines;
}

const MenuItem &submenuNamed(const QList<MenuItem> &items, const QString &title)
{
    for (const MenuItem &item : items) {
        if (item.kind == MenuItem::Kind::submenu && item.title == title)
            return item;
    }
    static const MenuItem none;
    ADD_FAILURE() << "no submenu " << title.toStdString();
    return none;
}

QStringList submenuLines(const MenuInputs &inputs, const QString &title)
{
    QStringList lines;
    outline(submenuNamed(MenuContent::items(inputs), title).children, lines);
    return lines;
}

const MenuItem *findItem(const QList<MenuItem> &items, const QString &title)
{
    for (const MenuItem &item : items) {
        if (item.title == title)
            return &item;
        if (const MenuItem *inner = findItem(item.children, title))
            return inner;
    }
    return nullptr;
}

} // namespace

TEST(MenuContentTests, idleMenuFromTopToBottom)
{
    EXPECT_EQ(topLevel(idleInputs()), (QStringList{
                                          QStringLiteral("Open Kestova Content System"),
                                          QStringLiteral("-"),
                                          QStringLiteral("(Idle)"),
                                          QStringLiteral("-"),
                                          QStringLiteral("> Camera"),
                                          QStringLiteral("> Microphone"),
                                          QStringLiteral("-"),
                                          QStringLiteral("Record now"),
                                          QStringLiteral("> Settings"),
                                          QStringLiteral("-"),
                                          QStringLiteral("Open Recordings Folder"),
                                          QStringLiteral("(Recordings folder: 12.3 MB)"),
                                          QStringLiteral("-"),
                                          QStringLiteral("[ ] Launch at Login"),
                                          QStringLiteral("-"),
                                          QStringLiteral("> Permissions and Setup"),
                                          QStringLiteral("-"),
                                          QStringLiteral("Quit Kestova Recorder"),
                                      }));
    const QList<MenuItem> items = MenuContent::items(idleInputs());
    EXPECT_EQ(items.last().action.kind, MenuAction::Kind::quit);
    EXPECT_EQ(items.last().shortcut, QKeySequence(QKeySequence::Quit));
    EXPECT_TRUE(items.first().enabled());
    EXPECT_FALSE(items[2].enabled()); // the status line is information only
}

TEST(MenuContentTests, recordingOffersBothStopsInPlaceOfRecordNowAndKeepsTheStatusLine)
{
    MenuInputs inputs = idleInputs();
    inputs.sessionState = SessionState::recording(QStringLiteral("zoom#1"));
    inputs.statusLine = QStringLiteral("Recording Zoom call 01:02");
    inputs.lastRecordingError = QStringLiteral("The camera stopped delivering pictures.");
    inputs.captureWarning = QStringLiteral("Low disk space");

    const QStringList lines = topLevel(inputs);
    EXPECT_EQ(lines.mid(2, 9), (QStringList{
                                   QStringLiteral("(Recording Zoom call 01:02)"),
                                   QStringLiteral("(Warning: Low disk space)"),
                                   QStringLiteral("-"),
                                   QStringLiteral("> Camera"),
                                   QStringLiteral("> Microphone"),
                                   QStringLiteral("-"),
                                   QStringLiteral("Stop recording"),
                                   QStringLiteral("Stop and Discard"),
                                   QStringLiteral("> Settings"),
                               }));
    EXPECT_FALSE(lines.contains(QStringLiteral("Record now")));

    const QList<MenuItem> items = MenuContent::items(inputs);
    EXPECT_EQ(findItem(items, QStringLiteral("Stop recording"))->action.kind, MenuAction::Kind::stopRecording);
    EXPECT_EQ(findItem(items, QStringLiteral("Stop and Discard"))->action.kind, MenuAction::Kind::stopAndDiscard);
    EXPECT_EQ(MenuInputs(inputs).iconState(), MenuBarIconState::recording());
}

TEST(MenuContentTests, statusLineShowsErrorsOnlyWhileNotRecording)
{
    struct Case
    {
        const char *name;
        std::optional<QString> recordingError;
        bool cameraAuthorized;
        bool windowTitlesAllowed;
        QString expected;
    };
    const Case cases[] = {
        {"recording error", QStringLiteral("Disk full"), true, true, QStringLiteral("Error: Disk full")},
        {"error wins over set-up", QStringLiteral("Disk full"), false, true, QStringLiteral("Error: Disk full")},
        {"camera access missing", std::nullopt, false, true,
         QStringLiteral("Error: Setup needs attention (see Permissions and Setup)")},
        {"window titles alone are no error", std::nullopt, true, false, QStringLiteral("Idle")},
    };
    for (const Case &c : cases) {
        MenuInputs inputs = idleInputs();
        inputs.lastRecordingError = c.recordingError;
        inputs.cameraAccess = c.cameraAuthorized ? DeviceAccess::granted : DeviceAccess::denied;
        inputs.setupProblem = !c.cameraAuthorized;
        inputs.windowTitlesAllowed = c.windowTitlesAllowed;
        EXPECT_EQ(topLevel(inputs)[2], u'(' + c.expected + u')') << c.name;
    }
}

TEST(MenuContentTests, systemDefaultLabel)
{
    EXPECT_EQ(MenuContent::systemDefaultLabel(QStringLiteral("USB Camera"), false),
              QStringLiteral("System default (USB Camera)"));
    EXPECT_EQ(MenuContent::systemDefaultLabel(QStringLiteral("USB Camera"), true),
              QStringLiteral("\u2713 System default (USB Camera)"));
    EXPECT_EQ(MenuContent::systemDefaultLabel(std::nullopt, true), QStringLiteral("\u2713 System default (none)"));
    EXPECT_EQ(MenuContent::systemDefaultLabel(QString(), false), QStringLiteral("System default ()"));
}

TEST(MenuContentTests, deviceSubmenusMarkTheChoice)
{
    struct Case
    {
        const char *name;
        std::optional<QString> preference;
        QStringList expected;
    };
    const Case cases[] = {
        {"no preference: the system default",
         std::nullopt,
         {QStringLiteral("\u2713 System default (Integrated Camera)"), QStringLiteral("-"),
          QStringLiteral("Integrated Camera"), QStringLiteral("USB Camera")}},
        {"a connected preference",
         QStringLiteral("/dev/video2"),
         {QStringLiteral("System default (Integrated Camera)"), QStringLiteral("-"),
          QStringLiteral("Integrated Camera"), QStringLiteral("\u2713 USB Camera")}},
        {"a preference that is not connected marks nothing",
         QStringLiteral("/dev/video9"),
         {QStringLiteral("System default (Integrated Camera)"), QStringLiteral("-"),
          QStringLiteral("Integrated Camera"), QStringLiteral("USB Camera")}},
        {"ids compare exactly",
         QStringLiteral("/DEV/VIDEO2"),
         {QStringLiteral("System default (Integrated Camera)"), QStringLiteral("-"),
          QStringLiteral("Integrated Camera"), QStringLiteral("USB Camera")}},
    };
    for (const Case &c : cases) {
        MenuInputs inputs = idleInputs();
        inputs.preferredVideoDeviceID = c.preference;
        EXPECT_EQ(submenuLines(inputs, QStringLiteral("Camera")), c.expected) << c.name;
        // The microphone's choice is its own.
        EXPECT_EQ(submenuLines(inputs, QStringLiteral("Microphone")).first(),
                  QStringLiteral("\u2713 System default (Headset Microphone)"))
            << c.name;
    }
}

TEST(MenuContentTests, emptyDeviceListsAndNoSystemDefault)
{
    MenuInputs inputs = idleInputs();
    inputs.cameras.clear();
    inputs.microphones.clear();
    inputs.systemDefaultCamera.reset();
    inputs.systemDefaultMicrophone.reset();
    inputs.preferredAudioDeviceID = QStringLiteral("alsa_input.usb-headset");

    EXPECT_EQ(submenuLines(inputs, QStringLiteral("Camera")),
              (QStringList{QStringLiteral("\u2713 System default (none)"), QStringLiteral("-"),
                           QStringLiteral("(No cameras found)")}));
    EXPECT_EQ(submenuLines(inputs, QStringLiteral("Microphone")),
              (QStringList{QStringLiteral("System default (none)"), QStringLiteral("-"),
                           QStringLiteral("(No microphones found)")}));
}

TEST(MenuContentTests, deviceRowsCarryTheirChoice)
{
    MenuInputs inputs = idleInputs();
    inputs.preferredVideoDeviceID = QStringLiteral("/dev/video2");
    const QList<MenuItem> camera = submenuNamed(MenuContent::items(inputs), QStringLiteral("Camera")).children;

    EXPECT_EQ(camera[0].action, (MenuAction{.kind = MenuAction::Kind::chooseCamera, .argument = std::nullopt}));
    EXPECT_EQ(camera[3].id, QStringLiteral("/dev/video2"));
    EXPECT_EQ(camera[3].action,
              (MenuAction{.kind = MenuAction::Kind::chooseCamera, .argument = QStringLiteral("/dev/video2")}));
    const QList<MenuItem> microphone = submenuNamed(MenuContent::items(inputs), QStringLiteral("Microphone")).children;
    EXPECT_EQ(microphone[2].action, (MenuAction{.kind = MenuAction::Kind::chooseMicrophone,
                                                .argument = QStringLiteral("alsa_input.usb-headset")}));
}

TEST(MenuContentTests, settingsSubmenuListsEveryDetectableFamilyAndTheAskToggle)
{
    MenuInputs inputs = idleInputs();
    inputs.disabledCallFamilies = {QStringLiteral("other"), CallCatalog::apps().first().id};
    inputs.askBeforeRecording = true;

    const QList<MenuItem> settings = submenuNamed(MenuContent::items(inputs), QStringLiteral("Settings")).children;
    const QList<CallAppFamily> families = CallCatalog::detectableFamilies();
    ASSERT_EQ(settings.size(), families.size() + 3);
    EXPECT_EQ(settings.first().title, QStringLiteral("Auto-record calls in:"));
    EXPECT_FALSE(settings.first().enabled());
    for (qsizetype i = 0; i < families.size(); ++i) {
        const MenuItem &row = settings[i + 1];
        EXPECT_EQ(row.kind, MenuItem::Kind::toggle);
        EXPECT_EQ(row.title, families[i].displayName);
        EXPECT_EQ(row.id, families[i].id);
        EXPECT_EQ(row.checked, !inputs.disabledCallFamilies.contains(families[i].id)) << families[i].id.toStdString();
        EXPECT_EQ(row.action, (MenuAction{.kind = MenuAction::Kind::setAutoRecord, .argument = families[i].id}));
    }
    EXPECT_EQ(settings[1].title, QStringLiteral("Zoom"));
    EXPECT_EQ(settings[families.size()].title, QStringLiteral("Other apps using the microphone"));
    for (const MenuItem &row : settings)
        for (const char16_t *elsewhere : {u"facetime", u"safari", u"arc"})
            EXPECT_NE(row.id, QString::fromUtf16(elsewhere)) << "cannot be detected here";
    EXPECT_EQ(settings[families.size() + 1].kind, MenuItem::Kind::separator);
    EXPECT_EQ(settings.last().title, QStringLiteral("Ask before recording"));
    EXPECT_TRUE(settings.last().checked);
}

TEST(MenuContentTests, launchAtLoginNotes)
{
    MenuInputs inputs = idleInputs();
    inputs.launchAtLoginRequiresApproval = true;
    inputs.launchAtLoginError = QStringLiteral("Permission denied");

    const QStringList lines = topLevel(inputs);
    const qsizetype toggle = lines.indexOf(QStringLiteral("[ ] Launch at Login"));
    ASSERT_GE(toggle, 0);
    EXPECT_EQ(lines.mid(toggle + 1, 3), (QStringList{
                                            QStringLiteral("(Approve in System Settings > General > Login Items)"),
                                            QStringLiteral("(Launch at login failed: Permission denied)"),
                                            QStringLiteral("-"),
                                        }));

    inputs = idleInputs();
    inputs.launchAtLoginEnabled = true;
    EXPECT_EQ(topLevel(inputs).mid(toggle, 2),
              (QStringList{QStringLiteral("[x] Launch at Login"), QStringLiteral("-")}));
}

TEST(MenuContentTests, checklistMarksEachPermission)
{
    MenuInputs inputs = idleInputs();
    inputs.microphoneAccess = DeviceAccess::denied;
    inputs.windowTitlesAllowed = false;
    const QList<SetupItem> checklist = SetupChecklist::items(
        {.camera = DeviceAccess::granted, .microphone = DeviceAccess::denied, .windowTitlesAllowed = false});
    ASSERT_TRUE(checklist[1].fix && checklist[2].fix);

    const QList<MenuItem> rows =
        submenuNamed(MenuContent::items(inputs), QStringLiteral("Permissions and Setup")).children;
    QStringList lines;
    outline(rows, lines);
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("(\u2713 Camera access)"),
                         u"(\u2717 Microphone access: "_s + *checklist[1].fix + u')',
                         u"(\u2717 Window titles (optional: spot browser calls faster): "_s + *checklist[2].fix + u')',
                     }));
    EXPECT_EQ(rows[1].id, QStringLiteral("microphone"));
}

TEST(MenuContentTests, aDeviceThatIsNotThereIsANeutralRowAndNoError)
{
    MenuInputs inputs = idleInputs();
    inputs.cameras.clear();
    inputs.systemDefaultCamera.reset();
    inputs.cameraAccess = DeviceAccess::notFound;
    const QList<MenuItem> items = MenuContent::items(inputs);
    EXPECT_EQ(items[2].title, QStringLiteral("Idle")) << "no error state";
    const QList<MenuItem> rows = submenuNamed(items, QStringLiteral("Permissions and Setup")).children;
    EXPECT_EQ(rows[0].title, QStringLiteral("\u2013 No camera was found: recordings have sound only."));
}
