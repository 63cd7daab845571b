import QtQuick
import Kestova

// A button of the design system's own, built without Qt Quick Controls, for
// what the window shows at start. It tells whether the pointer is over it
// (`hovered`) or pressing it (`pressed`); a click, or Return, Enter or Space
// while it has the keyboard focus (`visualFocus`), emits `clicked`. `help`
// shows in the brand's tool tip while the pointer rests on it.
Item {
    id: button

    property string help
    property int helpDelay: 600
    readonly property alias hovered: area.containsMouse
    readonly property alias pressed: area.pressed
    // Only the keyboard gives it the focus: a click does not take it.
    readonly property bool visualFocus: activeFocus

    signal clicked

    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.onPressAction: button.clicked()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true;
            button.clicked();
        }
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }

    HoverHelp {
        shown: button.hovered
        delay: button.helpDelay
        text: button.help
    }
}
