import QtQuick

// Keeps the control that has the keyboard focus in view when it lies in the
// content of `flickable` (a scrolling page): Tab can move the focus to a
// control below or above what the page shows, which then scrolls just
// enough to show it with `margin` around it.
Item {
    id: follower

    property Flickable flickable: null
    property real margin: 12

    function reveal() {
        const item = follower.Window.activeFocusItem;
        if (!item || !flickable)
            return;
        let inside = false;
        for (let up = item.parent; up && !inside; up = up.parent)
            inside = up === flickable.contentItem;
        if (!inside)
            return;
        const top = item.mapToItem(flickable.contentItem, 0, 0).y - margin;
        const bottom = top + item.height + 2 * margin;
        const lowest = Math.max(0, flickable.contentHeight - flickable.height);
        if (top < flickable.contentY)
            flickable.contentY = Math.max(0, top);
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(lowest, Math.min(top, bottom - flickable.height));
    }

    Connections {
        target: follower.Window.window
        // After the move has been laid out (a row of cards scrolls its own
        // way first).
        function onActiveFocusItemChanged() {
            Qt.callLater(follower.reveal);
        }
    }
}
