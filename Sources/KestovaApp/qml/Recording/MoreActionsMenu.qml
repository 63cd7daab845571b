import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The "…" menu of the detail header (MoreMenu), made when it is first
// opened. `rebuild()` lays the entries out for the recording as it is now.
Item {
    id: root

    required property RecordingDetailModel detail

    readonly property BrandMenu menu: moreMenu

    function rebuild() {
        // The menu made these entries and deletes them itself (a script
        // may not destroy an item the menu owns).
        while (moreMenu.count > 0)
            moreMenu.removeItem(moreMenu.itemAt(0));
        moreMenu.addAction(showInFileManager);
        if (detail.reelFiles.length > 0)
            moreMenu.addAction(showReels);
        moreMenu.addAction(openMedia);
        moreMenu.addAction(openOutput);
        if (detail.rerenderCount > 0) {
            moreMenu.addItem(separator.createObject(null));
            moreMenu.addAction(rerenderAll);
        }
        moreMenu.addItem(separator.createObject(null));
        moreMenu.addAction(editBrand);
        moreMenu.addAction(publishQueued);
        moreMenu.addItem(separator.createObject(null));
        moreMenu.addAction(offload);
        moreMenu.addAction(remove);
    }

    Component {
        id: separator
        BrandMenuSeparator {}
    }

    BrandMenu {
        id: moreMenu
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
