import QtQuick
import Kestova

// The small upper-case gold label above a heading; one line, cut when long.
Item {
    id: eyebrow

    property string text

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        objectName: "label"
        width: eyebrow.width
        text: eyebrow.text.toLocaleUpperCase()
        textFormat: Text.PlainText
        font.family: BrandFonts.sansFamily
        font.pixelSize: 12
        font.weight: Font.DemiBold
        font.letterSpacing: 2.4
        color: Brand.gold
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
}
