import QtQuick
import QtQuick.Controls.Basic
import Kestova

// A continuous slider in the brand's gold: a thin track, the part before the
// thumb filled, a round thumb with a focus ring.
Slider {
    id: slider

    implicitWidth: 180
    implicitHeight: 22
    padding: 0
    opacity: enabled ? 1 : 0.4

    background: Item {
        x: slider.leftPadding
        width: slider.availableWidth
        height: slider.height

        Rectangle {
            objectName: "track"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 4
            radius: 2
            color: Brand.line2
        }
        Rectangle {
            objectName: "fill"
            anchors.verticalCenter: parent.verticalCenter
            width: slider.visualPosition * parent.width
            height: 4
            radius: 2
            color: Brand.gold
        }
    }

    handle: Rectangle {
        objectName: "thumb"
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 16
        implicitHeight: 16
        radius: 8
        color: slider.pressed ? Brand.gold2 : Brand.gold

        FocusRing {
            shown: slider.visualFocus
            controlRadius: 8
        }
    }
}
