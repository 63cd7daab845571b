import QtQuick
import QtQuick.Controls.Basic
import Kestova

// A tile that switches something on or off (a look, an image-post
// template): a click, or Space or Return while it has the keys, asks for
// the change with `switched`; the caller's model decides and sets `on`.
// A stop of the keyboard's Tab, ringed there; a click leaves the keys where
// they were. A screen reader hears `name` and whether it is on. Its content
// is the caller's, within `radius`.
Control {
    id: tile

    property bool on: false
    property string name
    property real radius: 0

    signal switched

    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    padding: 0

    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.checkable: true
    Accessible.checked: on
    Accessible.onPressAction: tile.switched()
    Accessible.onToggleAction: tile.switched()

    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return;
        event.accepted = true;
        if (!event.isAutoRepeat)
            tile.switched();
    }

    FocusRing {
        shown: tile.visualFocus
        controlRadius: tile.radius
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: tile.switched()
    }
}
