import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The less frequent actions on one recording, behind the ellipsis at the
// end of the detail header. The entries are laid out afresh each time the
// menu opens, so the conditional ones follow the recording. The ellipsis is
// a stop of the keyboard's Tab: Space or Return opens the menu (Down then
// walks its entries), and the focus comes back to the ellipsis when it
// closes.
Item {
    id: root

    required property RecordingDetailModel detail

    function rebuild() {
        // The menu made these entries and deletes them itself (a script
        // may not destroy an item the menu owns).
        while (menu.count > 0)
            menu.removeItem(menu.itemAt(0));
        menu.addAction(showInFileManager);
        if (detail.reelFiles.length > 0)
            menu.addAction(showReels);
        menu.addAction(openMedia);
        menu.addAction(openOutput);
        if (detail.rerenderCount > 0) {
            menu.addItem(separator.createObject(null));
            menu.addAction(rerenderAll);
        }
        menu.addItem(separator.createObject(null));
        menu.addAction(editBrand);
        menu.addAction(publishQueued);
        menu.addItem(separator.createObject(null));
        menu.addAction(offload);
        menu.addAction(remove);
    }

    function open() {
        rebuild();
        menu.popup(root, 0, root.height);
    }

    implicitWidth: icon.implicitWidth
    implicitHeight: icon.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "More actions"
    Accessible.onPressAction: open()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true;
            root.open();
        }
    }

    HeaderIconLabel {
        id: icon
        objectName: "moreIcon"
        hover: pointer.hovered

        Image {
            source: "image://symbol/ellipsis/" + icon.tint
            sourceSize: Qt.size(16, 16)
        }
    }

    FocusRing {
        shown: root.activeFocus
        controlRadius: 9
    }

    HoverHandler {
        id: pointer
    }

    HoverHelp {
        shown: pointer.hovered && !menu.visible
        text: "More actions"
    }

    TapHandler {
        onTapped: root.open()
    }

    Component {
        id: separator
        BrandMenuSeparator {}
    }

    BrandMenu {
        id: menu
        objectName: "moreMenu"
    }

    Action {
        id: showInFileManager
        text: "Show in File Manager"
        enabled: root.detail.mediaEntriesEnabled
        onTriggered: root.detail.revealRecording()
    }
    Action {
        id: showReels
        text: "Show reels in File Manager"
        onTriggered: root.detail.revealReels()
    }
    Action {
        id: openMedia
        text: "Open in Default Player"
        enabled: root.detail.mediaEntriesEnabled
        onTriggered: root.detail.openMedia()
    }
    Action {
        id: openOutput
        text: "Open output folder"
        onTriggered: root.detail.openOutputFolder()
    }
    Action {
        id: rerenderAll
        text: "Re-render all unscheduled (" + root.detail.rerenderCount + ")"
        enabled: !root.detail.running
        onTriggered: root.detail.rerenderAll()
    }
    Action {
        id: editBrand
        text: "Edit brand"
        onTriggered: root.detail.editBrand()
    }
    Action {
        id: publishQueued
        text: "Publish queued"
        enabled: root.detail.publishEnabled
        onTriggered: root.detail.publishQueued()
    }
    Action {
        id: offload
        text: "Offload source\u2026"
        enabled: root.detail.offloadEnabled
        onTriggered: root.detail.offload()
    }
    Action {
        id: remove
        text: "Delete\u2026"
        enabled: root.detail.deleteEnabled
        onTriggered: root.detail.requestDelete()
    }
}
