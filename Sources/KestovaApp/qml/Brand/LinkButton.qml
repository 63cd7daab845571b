import QtQuick
import Kestova

// A gold text link, built without Qt Quick Controls (the recorder's chip at
// the foot of the recordings rail shows one at start). Tab reaches it and
// rings it.
PlainButton {
    id: button

    property string text
    property alias font: label.font

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    activeFocusOnTab: true
    opacity: pressed ? 0.6 : 1
    Accessible.name: text

    Text {
        id: label

        anchors.fill: parent
        text: button.text
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.family: BrandFonts.sansFamily
        font.pixelSize: 14
        font.weight: Font.Medium
        color: Brand.gold
    }

    FocusRing {
        shown: button.visualFocus
        controlRadius: 4
    }
}
