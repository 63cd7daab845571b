import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The settings window (Settings…, Ctrl+,); Escape and Ctrl+W close it.
ApplicationWindow {
    id: window

    objectName: "settings"
    title: "Settings"
    // 980 × 680, at most the screen's free area (as the main window's).
    width: least.width
    height: least.height
    minimumWidth: least.width
    minimumHeight: least.height
    readonly property size least: App.mainWindow.leastSize(Qt.rect(Screen.virtualX, Screen.virtualY,
                                                                   Screen.desktopAvailableWidth,
                                                                   Screen.desktopAvailableHeight),
                                                           Qt.size(980, 680))
    visible: false
    color: Brand.bg

    // Built while the window shows, so that its system check runs (or is
    // restored) when the user opens it, not at start.
    Loader {
        id: content

        anchors.fill: parent
        focus: true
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
    // The desktop's close keys. Escape only while the focus is in the
    // window's own pages: a sheet or menu over them closes itself first.
    Shortcut {
        sequences: [StandardKey.Close]
        onActivated: window.close()
    }
    Shortcut {
        sequence: "Escape"
        enabled: content.activeFocus
        onActivated: window.close()
    }
}
