import QtQuick
import Kestova

// Where a recording stands, in one or two words on a tinted capsule; the
// dot fades between full and a quarter while the call is recorded or
// transcribed. Never wraps or shortens.
Rectangle {
    id: pill

    property string label
    property color tint: Brand.faint
    property bool dot: false

    implicitWidth: row.implicitWidth + 14
    implicitHeight: row.implicitHeight + 6
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Brand.tint(tint, 0.12)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5

        // Made only while shown: most pills have no dot.
        Loader {
            active: pill.dot
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Rectangle {
                objectName: "dot"
                width: 6
                height: 6
                radius: 3
                color: pill.tint

                SequentialAnimation on opacity {
                    loops: Animation.Infinite
                    NumberAnimation {
                        to: 0.25
                        duration: 900
                        easing.type: Easing.InOutQuad
                    }
                    NumberAnimation {
                        to: 1
                        duration: 900
                        easing.type: Easing.InOutQuad
                    }
                }
            }
        }

        BrandText {
            objectName: "label"
            text: pill.label
            size: 10.5
            weight: Font.DemiBold
            tracking: 0.3
            color: pill.tint
            wrapMode: Text.NoWrap
        }
    }
}
