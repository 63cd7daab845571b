import QtQuick
import Kestova

// The small activity indicator: gold on any background, a ring of dots that
// turns while it is visible. Built without Qt Quick Controls, as rows and
// chips the window shows at start carry it.
Item {
    id: spinner

    property bool running: visible

    implicitWidth: 18
    implicitHeight: 18

    Item {
        id: ring

        anchors.centerIn: parent
        width: Math.min(spinner.width, spinner.height)
        height: width

        Repeater {
            model: 8

            Rectangle {
                required property int index

                readonly property real angle: index * Math.PI / 4
                readonly property real reach: ring.width / 2 - width / 2

                width: Math.max(2, ring.width / 6)
                height: width
                radius: width / 2
                x: ring.width / 2 + reach * Math.sin(angle) - width / 2
                y: ring.height / 2 - reach * Math.cos(angle) - height / 2
                color: Brand.gold
                opacity: 0.25 + 0.75 * index / 7
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.running
        }
    }
}
