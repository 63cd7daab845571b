import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The less frequent actions on one recording, behind the ellipsis at the
// end of the detail header.
Item {
    id: root

    required property RecordingDetailModel detail

    implicitWidth: icon.implicitWidth
    implicitHeight: icon.implicitHeight
    ToolTip.visible: pointer.hovered && !menu.visible
    ToolTip.text: "More actions"
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "More actions"

    HeaderIconLabel {
        id: icon
        objectName: "moreIcon"
        hover: pointer.hovered

        Text {
            text: "\u2026"
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.Medium
            color: icon.tint

            Behavior on color {
                ColorAnimation {
                    duration: 150
                    easing.type: Easing.OutQuad
                }
            }
        }
    }

    HoverHandler {
        id: pointer
    }

    TapHandler {
        onTapped: menu.open()
    }

    Menu {
        id: menu
        objectName: "moreMenu"
        y: root.height

        MenuItem {
            objectName: "showInFileManager"
            text: "Show in File Manager"
            enabled: root.detail.mediaEntriesEnabled
            onTriggered: root.detail.revealRecording()
        }
        MenuItem {
            objectName: "showReels"
            text: "Show reels in File Manager"
            visible: root.detail.reelFiles.length > 0
            height: visible ? implicitHeight : 0
            onTriggered: root.detail.revealReels()
        }
        MenuItem {
            objectName: "openMedia"
            text: "Open in Default Player"
            enabled: root.detail.mediaEntriesEnabled
            onTriggered: root.detail.openMedia()
        }
        MenuItem {
            objectName: "openOutput"
            text: "Open output folder"
            onTriggered: root.detail.openOutputFolder()
        }
        MenuSeparator {
            visible: root.detail.rerenderCount > 0
            height: visible ? implicitHeight : 0
        }
        MenuItem {
            objectName: "rerenderAll"
            text: "Re-render all unscheduled (" + root.detail.rerenderCount + ")"
            visible: root.detail.rerenderCount > 0
            height: visible ? implicitHeight : 0
            enabled: !root.detail.running
            onTriggered: root.detail.rerenderAll()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "editBrand"
            text: "Edit brand"
            onTriggered: root.detail.editBrand()
        }
        MenuItem {
            objectName: "publishQueued"
            text: "Publish queued"
            enabled: root.detail.publishEnabled
            onTriggered: root.detail.publishQueued()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "offload"
            text: "Offload source\u2026"
            enabled: root.detail.offloadEnabled
            onTriggered: root.detail.offload()
        }
        MenuItem {
            objectName: "delete"
            text: "Delete\u2026"
            enabled: root.detail.deleteEnabled
            onTriggered: root.detail.requestDelete()
        }
    }
}
