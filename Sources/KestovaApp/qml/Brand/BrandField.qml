import QtQuick
import QtQuick.Controls.Basic
import Kestova

// A single-line text field with the brand's look and a gold focus ring;
// `mono` uses the monospaced system font at 13 instead of the brand face.
TextField {
    id: field

    property bool mono: false

    leftPadding: 14
    rightPadding: 14
    topPadding: 11
    bottomPadding: 11
    font.family: mono ? "monospace" : BrandFonts.sansFamily
    font.pixelSize: mono ? 13 : 15
    color: Brand.text
    placeholderTextColor: Brand.faint
    selectionColor: Brand.tint(Brand.gold, 0.4)
    selectedTextColor: Brand.text

    background: Rectangle {
        objectName: "ring"
        implicitWidth: 200
        radius: 10
        color: Brand.bg2
        border.width: 1
        border.color: field.activeFocus ? Brand.tint(Brand.gold, 0.7) : Brand.line2
    }
}
