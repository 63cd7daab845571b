import QtQuick
import Kestova

// A small capsule label; `dot` (a colour) adds a leading dot, undefined
// leaves it out.
Rectangle {
    id: chip

    property string text
    property var dot: undefined

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 16
    radius: height / 2
    color: Brand.card
    border.width: 1
    border.color: Brand.line2

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8

        Rectangle {
            objectName: "dot"
            visible: chip.dot !== undefined
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: chip.dot === undefined ? "transparent" : chip.dot
        }

        Text {
            objectName: "label"
            text: chip.text
            textFormat: Text.PlainText
            font.family: BrandFonts.sansFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            font.letterSpacing: 0.9
            color: Brand.muted
        }
    }
}
