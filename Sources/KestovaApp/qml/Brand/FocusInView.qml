import QtQuick

// Keeps the control that has the keyboard focus in view when it lies in the
// content of `flickable` (a scrolling page): Tab can move the focus to a
// control below or above what the page shows, which then scrolls just
// enough to show it with `margin` around it. A control that was in view
// stays in view when the page's content above it grows or shrinks (a reel
// made above the button that rendered it); one the user scrolled away from
// is left where it is.
Item {
    id: follower

    property Flickable flickable: null
    property real margin: 12
    // Whether the focused control was whole in view when last looked at.
    property bool shown: false

    // The focused control when it lies in the page's content.
    function focusedInPage() {
        const item = follower.Window.activeFocusItem;
        if (!item || !flickable)
            return null;
        for (let up = item.parent; up; up = up.parent) {
            if (up === flickable.contentItem)
                return item;
        }
        return null;
    }

    function look() {
        const item = focusedInPage();
        if (!item) {
            shown = false;
            return;
        }
        const top = item.mapToItem(flickable.contentItem, 0, 0).y;
        shown = top >= flickable.contentY && top + item.height <= flickable.contentY + flickable.height;
    }

    function reveal() {
        const item = focusedInPage();
        if (!item)
            return;
        const top = item.mapToItem(flickable.contentItem, 0, 0).y - margin;
        const bottom = top + item.height + 2 * margin;
        const lowest = Math.max(0, flickable.contentHeight - flickable.height);
        if (top < flickable.contentY)
            flickable.contentY = Math.max(0, top);
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(lowest, Math.min(top, bottom - flickable.height));
        look();
    }

    // After the content has been laid out anew.
    function follow() {
        if (shown)
            reveal();
    }

    // The calls wait for the next turn of the event loop in timers of this
    // item's own, which go with it: a page is made anew when another
    // recording is picked, and a call deferred by Qt.callLater would run
    // after this item was gone.
    Timer {
        id: afterFocus
        interval: 0
        onTriggered: follower.reveal()
    }
    Timer {
        id: afterLayout
        interval: 0
        onTriggered: follower.follow()
    }
    Connections {
        target: follower.Window.window
        // After the move has been laid out (a row of cards scrolls its own
        // way first).
        function onActiveFocusItemChanged() {
            afterFocus.restart();
        }
    }
    Connections {
        target: follower.flickable
        function onContentYChanged() {
            follower.look();
        }
        function onContentHeightChanged() {
            afterLayout.restart();
        }
    }
}
