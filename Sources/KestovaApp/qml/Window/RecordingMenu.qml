import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The menu of one recording of the rail; `menu.target` is its row.
Item {
    id: holder

    required property SidebarModel sidebar
    required property MainWindowModel window

    readonly property BrandMenu menu: recordingMenu

    BrandMenu {
        id: recordingMenu
        objectName: "recordingMenu"

        property var target: null

        Action {
            text: "Show in File Manager"
            onTriggered: FileManager.reveal([recordingMenu.target.url])
        }
        Action {
            text: "Open in Default Player"
            enabled: recordingMenu.target !== null && recordingMenu.target.canOpen
            onTriggered: FileManager.open(recordingMenu.target.url)
        }
        BrandMenuSeparator {
        }
        Action {
            text: "Offload source…"
            enabled: recordingMenu.target !== null && recordingMenu.target.canOffload
            onTriggered: holder.sidebar.offloadOne(recordingMenu.target.url)
        }
        Action {
            text: "Delete…"
            enabled: recordingMenu.target !== null && recordingMenu.target.canDelete
            onTriggered: holder.window.requestDelete(recordingMenu.target.url)
        }
    }
}
