import QtQuick
import QtQuick.Controls.Basic
import Kestova

// A gold text link.
Button {
    id: button

    padding: 0
    // Return presses the focused button as Space does.
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    opacity: down ? 0.6 : 1

    font.family: BrandFonts.sansFamily
    font.pixelSize: 14
    font.weight: Font.Medium
    font.underline: visualFocus

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        color: Brand.gold
    }

    background: null
}
