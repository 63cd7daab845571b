import QtQuick
import Kestova

// The heading inside a card.
Text {
    textFormat: Text.PlainText
    font.family: BrandFonts.sansFamily
    font.pixelSize: 16
    font.weight: Font.DemiBold
    color: Brand.text
    wrapMode: Text.Wrap
}
