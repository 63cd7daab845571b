import QtQuick
import Kestova

// The main window: the wizard or the recordings, on the brand background in
// the dark palette, with the system's title bar. Shown by the program (not
// here), so that a background start stays hidden until it is activated.
// A plain window: nothing it shows at start needs Qt Quick Controls, which
// load with the first view that does.
Window {
    id: window

    objectName: "main"
    title: "Kestova Content System"
    width: 1440
    height: 900
    minimumWidth: least.width
    minimumHeight: least.height
    visible: false
    color: Brand.bg

    palette.window: Brand.bg
    palette.windowText: Brand.text
    palette.base: Brand.bg
    palette.text: Brand.text
    palette.button: Brand.bg
    palette.buttonText: Brand.text
    palette.highlight: Brand.gold
    palette.highlightedText: Brand.bg
    // The rest of the roles, for what is drawn by the palette alone: Qt's
    // own file dialog where the desktop offers none (its title and path bar
    // are on `light`, its borders `dark` and `mid`).
    palette.light: Brand.bg2
    palette.midlight: Brand.card
    palette.mid: Brand.line2
    palette.dark: Brand.line
    palette.shadow: Brand.bg
    palette.alternateBase: Brand.bg2
    palette.placeholderText: Brand.faint
    palette.brightText: Brand.text
    palette.toolTipBase: Brand.card
    palette.toolTipText: Brand.text
    palette.link: Brand.gold2

    // The content keeps the keyboard focus in a scope of its own, so that it
    // goes back to the item that had it when a sheet, a dialog or a menu
    // closes (a popup gives it back to the window's root), ringed again when
    // it was ringed before (a control's ring follows the keys, not a click).
    // A control that gets the keys back without a reason of the user's (a
    // button turned off while its work runs and on again after) is ringed
    // the same way.
    FocusScope {
        id: content

        anchors.fill: parent
        focus: true

        RootView {
            id: root
            anchors.fill: parent
        }
    }
    property bool contentRinged: false
    onActiveFocusItemChanged: {
        const item = activeFocusItem;
        if (item === contentItem) {
            content.forceActiveFocus(contentRinged ? Qt.TabFocusReason : Qt.OtherFocusReason);
            return;
        }
        for (let up = item; up; up = up.parent) {
            if (up === content) {
                if (contentRinged && item.focusReason === Qt.OtherFocusReason)
                    item.focusReason = Qt.TabFocusReason;
                else
                    contentRinged = item.visualFocus !== false;
                return;
            }
        }
    }

    // The place and size of the last session, kept on the screen and at the
    // minimum; saved when the window closes and when the program quits.
    property bool maximizeWhenShown: false
    // The screen's free area, and the least size that fits into it.
    readonly property rect available: Qt.rect(Screen.virtualX, Screen.virtualY, Screen.desktopAvailableWidth,
                                              Screen.desktopAvailableHeight)
    readonly property size least: App.mainWindow.leastSize(available, root.showsContent ? Qt.size(1200, 740)
                                                                                         : Qt.size(960, 640))

    function saveGeometry() {
        App.mainWindow.saveGeometry(Qt.rect(x, y, width, height), visibility === Window.Maximized);
    }

    Component.onCompleted: {
        const placed = App.mainWindow.restoreGeometry(available, Qt.platform.pluginName !== "wayland",
                                                      Screen.devicePixelRatio);
        width = placed.width;
        height = placed.height;
        if (placed.hasPosition) {
            x = placed.x;
            y = placed.y;
        }
        maximizeWhenShown = placed.maximized;
    }
    onVisibleChanged: {
        if (visible && maximizeWhenShown) {
            maximizeWhenShown = false;
            showMaximized();
        }
    }
    onClosing: saveGeometry()
    Connections {
        target: Qt.application
        function onAboutToQuit() {
            window.saveGeometry();
        }
    }

    Shortcut {
        sequence: App.commands.settingsShortcut
        context: Qt.ApplicationShortcut
        onActivated: App.commands.settings()
    }
    Shortcut {
        sequence: App.commands.quitShortcut
        context: Qt.ApplicationShortcut
        onActivated: App.commands.quit()
    }

    Connections {
        target: App.commands
        function onSettingsRequested() {
            settings.active = true;
            settings.item.show();
            settings.item.requestActivate();
        }
        function onAboutRequested() {
            about.active = true;
            about.item.open();
        }
    }

    // Made the first time it is asked for.
    Loader {
        id: settings
        active: false
        source: "Setup/SettingsWindow.qml"
    }

    // Made at the first refusal of the desktop to open or show a file, or
    // the first report of "Publish queued".
    Loader {
        id: refusal
        active: false
        source: "Shared/DesktopRefusalNote.qml"
        onLoaded: {
            item.parent = window.contentItem;
            item.takesInactive = true;
        }
    }
    Connections {
        target: FileManager
        function onRefused(message, path) {
            refusal.active = true;
            refusal.item.offer(message, path);
        }
    }
    Connections {
        target: App.model
        function onPublishReported(report) {
            refusal.active = true;
            refusal.item.offer(report.join("\n"), "");
        }
    }

    // Made the first time it is asked for.
    Loader {
        id: about
        active: false
        source: "Window/AboutDialog.qml"
        onLoaded: item.parent = window.contentItem
    }
}
