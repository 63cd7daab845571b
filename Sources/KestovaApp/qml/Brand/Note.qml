import QtQuick
import Kestova

// Small explanatory text; wraps to the width it is given, never cut.
Text {
    id: note

    property real size: 13

    textFormat: Text.PlainText
    font.family: BrandFonts.sansFamily
    font.pixelSize: size
    color: Brand.faint
    wrapMode: Text.Wrap
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.ceil(fontMetrics.height) + 3

    FontMetrics {
        id: fontMetrics
        font.family: BrandFonts.sansFamily
        font.pixelSize: note.size
    }
}
