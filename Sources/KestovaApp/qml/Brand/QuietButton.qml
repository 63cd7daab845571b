import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The design system's secondary ("quiet") button; `compact` selects its
// small form.
Button {
    id: button

    property bool compact: false

    horizontalPadding: compact ? 10 : 16
    verticalPadding: compact ? 5 : 9
    hoverEnabled: true
    opacity: enabled ? 1 : 0.45

    font.family: BrandFonts.sansFamily
    font.pixelSize: compact ? 12 : 13
    font.weight: Font.Medium

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        color: Brand.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: button.compact ? 24 : 32
        radius: button.compact ? 7 : 9
        color: Brand.tint(Brand.gold, button.down ? 0.22 : button.hovered ? 0.14 : 0.06)
        border.width: 1
        border.color: Brand.tint(Brand.gold, button.hovered ? 0.55 : 0.35)
    }
}
