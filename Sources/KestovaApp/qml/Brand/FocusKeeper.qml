import QtQuick

// Keeps the keyboard in `scope` (a pane) when the control that has it goes
// away under it: removed, hidden or replaced by the work it started (a
// moment rendered with its row and "Render selected", Approve turned into
// Undo). Qt hands the focus to the enclosing focus scope, from where Tab
// starts again at the window's top; instead it goes to the control that
// now stands where the lost one stood: the one after the nearest control
// before it that is still there (what replaced it, or what came next),
// else that control itself, else the scope's first. Ringed when the lost
// one was ringed.
Item {
    id: keeper

    property Item scope: null

    // The scope's control that has (or last had) the keys, and the scope's
    // controls before it, nearest first, when it got them.
    property Item held: null
    property bool holding: false
    property bool ringed: false
    property var before: []

    // Whether `item` lies in `outer` (or is it).
    function within(item, outer) {
        for (let up = item; up; up = up.parent) {
            if (up === outer)
                return true;
        }
        return false;
    }
    function inScope(item) {
        return within(item, scope);
    }

    // The scope's controls in Tab order (the scope's items lie together in
    // the window's chain).
    function stops() {
        const found = [];
        if (!scope)
            return found;
        let item = scope.nextItemInFocusChain(true);
        while (item && item !== scope && inScope(item) && found.indexOf(item) < 0) {
            found.push(item);
            item = item.nextItemInFocusChain(true);
        }
        return found;
    }

    function lost() {
        return holding && (!held || !held.visible || !inScope(held));
    }

    // A control the user (or the program on purpose) gave the keys to.
    function chosen(item) {
        return item && item !== held && item.activeFocusOnTab === true && item.visible;
    }

    function remember(item) {
        const all = stops();
        const at = all.indexOf(item);
        held = item;
        holding = true;
        ringed = item.visualFocus !== false;
        before = at < 0 ? [] : all.slice(0, at).reverse();
    }

    // Only while the keys are in the scope, or were given up by it to the
    // scopes around it (not to a sheet or a menu that opened meanwhile).
    function recover() {
        const current = Window.activeFocusItem;
        if (!lost() || chosen(current) || current && !inScope(current) && !within(scope, current))
            return;
        const now = stops();
        const anchor = before.find(item => now.indexOf(item) >= 0);
        const target = now[anchor ? now.indexOf(anchor) + 1 : 0] || anchor;
        holding = false;
        // Remembered below as it takes the keys.
        if (target)
            target.forceActiveFocus(ringed ? Qt.TabFocusReason : Qt.OtherFocusReason);
    }

    // Waits for the next turn of the event loop in a timer of the keeper's
    // own, which goes with it: the pane is made anew when another recording
    // is picked, as the keys leave the one that goes, and a call deferred by
    // Qt.callLater would then run in the context of a pane that is gone.
    Timer {
        id: later
        interval: 0
        onTriggered: keeper.recover()
    }
    Connections {
        target: keeper.Window.window
        function onActiveFocusItemChanged() {
            const item = keeper.Window.activeFocusItem;
            // The keys left for a scope: the control may be on its way out
            // (a list's delegate gives them up before it goes), or only
            // turned off while its work runs, when it gets them back.
            if (keeper.holding && !keeper.chosen(item) && item !== keeper.held) {
                later.restart();
                return;
            }
            if (!item || !keeper.chosen(item) && item !== keeper.held)
                return;
            if (keeper.inScope(item))
                keeper.remember(item);
            else
                keeper.holding = false;
        }
    }
    // A control that is hidden, or taken out of the scope, may keep the keys.
    Connections {
        target: keeper.held
        function onVisibleChanged() {
            if (keeper.lost())
                later.restart();
        }
        function onParentChanged() {
            if (keeper.lost())
                later.restart();
        }
    }
}
