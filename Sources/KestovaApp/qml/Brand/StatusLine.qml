import QtQuick
import Kestova

// A status text with an icon in front. The icon sits in a column 18 wide,
// centred on the first line, so the texts of stacked lines start at one place
// and a wrapped line continues under the text, not under the icon.
// `symbol` is the icon's image source; `color` colours the icon only.
Item {
    id: line

    property url symbol
    property color color: Brand.text
    property string text

    implicitWidth: 28 + label.implicitWidth
    implicitHeight: Math.max(label.implicitHeight, icon.height)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Image {
        id: icon
        objectName: "icon"
        x: (18 - width) / 2
        y: Math.max(0, (label.firstLineHeight - height) / 2)
        width: 13
        height: 13
        source: line.symbol
        sourceSize: Qt.size(13, 13)
        fillMode: Image.PreserveAspectFit
    }

    Text {
        id: label
        objectName: "text"

        readonly property real firstLineHeight: Math.ceil(metrics.height) + 3

        x: 28
        width: line.width - 28
        text: line.text
        textFormat: Text.PlainText
        font.family: BrandFonts.sansFamily
        font.pixelSize: 15
        color: Brand.text
        wrapMode: Text.Wrap
        lineHeightMode: Text.FixedHeight
        lineHeight: firstLineHeight

        FontMetrics {
            id: metrics
            font: label.font
        }
    }
}
