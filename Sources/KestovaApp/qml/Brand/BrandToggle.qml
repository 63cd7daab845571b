import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The checkbox look of an on/off option; the box and the label both flip it,
// and so does Space while it has the keyboard focus, which rings the box.
CheckBox {
    id: toggle

    spacing: 10
    padding: 0
    font.family: BrandFonts.sansFamily
    font.pixelSize: 15
    Accessible.checked: checked

    indicator: Rectangle {
        objectName: "box"
        x: toggle.leftPadding
        // Bottom on the label's first baseline, then 2 lower.
        y: toggle.topPadding + label.baselineOffset - 17 + 2
        implicitWidth: 17
        implicitHeight: 17
        radius: 5
        color: toggle.checked ? Brand.gold : Brand.bg2
        border.width: 1
        border.color: toggle.checked ? Brand.gold : Brand.line2

        Image {
            objectName: "check"
            anchors.centerIn: parent
            visible: toggle.checked
            sourceSize: Qt.size(11, 11)
            source: "image://symbol/checkmark/goldInk"
        }

        FocusRing {
            shown: toggle.visualFocus
            controlRadius: 5
        }
    }

    contentItem: Text {
        id: label
        leftPadding: 17 + toggle.spacing
        text: toggle.text
        textFormat: Text.PlainText
        font: toggle.font
        color: Brand.text
        verticalAlignment: Text.AlignTop
        wrapMode: Text.Wrap
    }
}
