import QtQuick
import Kestova

// A red-framed warning line across the width it is given. The text wraps
// and can be selected; "Warning:" is spoken, never drawn.
Rectangle {
    id: box

    property string text

    implicitWidth: 240
    implicitHeight: Math.max(label.implicitHeight, 14) + 18
    radius: 10
    color: Brand.tint(Brand.red, 0.1)
    border.width: 1
    border.color: Brand.tint(Brand.red, 0.28)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: "Warning: " + text

    Image {
        id: icon
        objectName: "icon"
        x: 12
        y: 9 + 2
        sourceSize: Qt.size(12, 12)
        source: "image://symbol/exclamationmark.triangle/red"
        Accessible.ignored: true
    }

    TextEdit {
        id: label
        objectName: "text"
        x: icon.x + icon.width + 10
        y: 9
        width: box.width - x - 12
        text: box.text
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font.family: BrandFonts.sansFamily
        font.pixelSize: 13
        color: Brand.text
        selectionColor: Brand.tint(Brand.gold, 0.4)
        selectedTextColor: Brand.text
    }
}
