import QtQuick
import Kestova

// The logo mark beside the product word; `subtitle` (a string, also an
// empty one) adds a second line, undefined leaves it out.
Row {
    id: wordmark

    property var subtitle: undefined

    spacing: 11
    Accessible.role: Accessible.StaticText
    Accessible.name: subtitle === undefined ? "KESTOVA" : "KESTOVA, " + subtitle

    LogoMark {
        size: 28
        anchors.verticalCenter: parent.verticalCenter
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Text {
            text: "KESTOVA"
            textFormat: Text.PlainText
            font.family: BrandFonts.sansFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
            font.letterSpacing: 2.08
            color: Brand.text
        }

        Text {
            objectName: "subtitle"
            visible: wordmark.subtitle !== undefined
            text: wordmark.subtitle === undefined ? "" : wordmark.subtitle
            textFormat: Text.PlainText
            font.family: BrandFonts.sansFamily
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Brand.faint
        }
    }
}
