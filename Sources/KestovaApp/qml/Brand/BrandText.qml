import QtQuick
import Kestova

// Text in the brand's faces, plain (shown exactly as given). The sans face
// at `size` and `weight` by default; `serif` the serif face at regular
// weight, `italic` its italic. Each falls back to the system's design when
// the brand font is not there (BrandFonts). `tracking` is the letter
// spacing; sizes are logical pixels (whole ones: a font's pixel size is).
Text {
    property real size: 13
    property int weight: Font.Normal
    property bool serif: false
    property bool italic: false
    property real tracking: 0

    textFormat: Text.PlainText
    color: Brand.text
    font.family: serif ? BrandFonts.serifFamily : BrandFonts.sansFamily
    font.pixelSize: Math.round(size)
    font.weight: serif ? Font.Normal : weight
    font.italic: italic
    font.letterSpacing: tracking
}
