import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The settings window (Settings…, Ctrl+,).
ApplicationWindow {
    id: window

    objectName: "settings"
    title: "Settings"
    width: 980
    height: 680
    minimumWidth: 980
    minimumHeight: 680
    visible: false
    color: Brand.bg

    // Built while the window shows, so that its system check runs (or is
    // restored) when the user opens it, not at start.
    Loader {
        anchors.fill: parent
        active: window.visible
        sourceComponent: SettingsView {}
    }

    DesktopRefusalNote {
        id: refusal
        parent: window.contentItem
    }
    Connections {
        target: FileManager
        function onRefused(message, path) {
            refusal.offer(message, path);
        }
    }
}
