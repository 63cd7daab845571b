import QtQuick
import QtQuick.Templates as T

// Where the desktop offers no file chooser of its own, Qt draws one in the
// window (for `dialog`, a FileDialog). Left alone, it highlights an entry
// of each folder it opens without choosing it, so "Open" and Return do
// nothing until a click; and a folder typed into its path field opens with
// the keys left in that field, hidden, where the arrows and Return do
// nothing. This keeps the highlighted entry the chosen one, as the arrows
// move it, and gives the keys to the list when the field hides. It draws
// nothing; a desktop's own chooser is a window of its own, where it finds
// nothing to do.
Item {
    id: follower

    property QtObject dialog: null
    // The chooser's list of entries and its path field, once found in the
    // window's overlay.
    property Item entries: null
    property Item pathField: null
    readonly property Item highlighted: entries ? entries.currentItem : null

    visible: false

    // The first item under `item` that `matches`, in the chooser that shows
    // (another sheet's, closed, may still lie in the overlay).
    function findIn(item, matches) {
        if (!item || !item.visible)
            return null;
        if (matches(item))
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = findIn(item.children[i], matches);
            if (found)
                return found;
        }
        return null;
    }
    // The highlighted entry becomes the choice, once it is an entry of the
    // folder shown (a folder just opened still lists the one before).
    function choose() {
        const row = highlighted;
        if (!row || !row.dialog || !row.file)
            return;
        const file = String(row.file);
        if (file.substring(0, file.lastIndexOf("/")) !== String(row.dialog.currentFolder).replace(/\/$/, ""))
            return;
        if (String(row.dialog.selectedFile) !== file)
            row.dialog.selectedFile = row.file;
    }
    function attach() {
        entries = findIn(T.Overlay.overlay, item => item.objectName === "fileDialogListView");
        const bar = findIn(T.Overlay.overlay, item => item.textField !== undefined && item.upButton !== undefined);
        pathField = bar ? bar.textField : null;
        choose();
    }

    onHighlightedChanged: choose()

    // The next turn of the event loop, in timers of the follower's own,
    // which go with it: the sheet is made anew each time it opens, and a call
    // deferred by Qt.callLater would run after a closed one was gone.
    Timer {
        id: attachLater
        interval: 0
        onTriggered: follower.attach()
    }
    Timer {
        id: chooseLater
        interval: 0
        onTriggered: follower.choose()
    }

    Connections {
        target: follower.dialog
        function onVisibleChanged() {
            if (follower.dialog.visible)
                attachLater.restart();
        }
    }
    // A path typed into the field (Ctrl+L) and Return hide the field, which
    // keeps the keys: the list takes them.
    Connections {
        target: follower.pathField
        function onVisibleChanged() {
            if (!follower.pathField.visible && follower.pathField.activeFocus && follower.entries && follower.dialog.visible)
                follower.entries.forceActiveFocus(Qt.OtherFocusReason);
        }
    }
    // Opening a folder clears the choice; its entries come a moment later.
    Connections {
        target: follower.highlighted ? follower.highlighted.dialog : null
        function onSelectedFileChanged() {
            chooseLater.restart();
        }
    }
}
