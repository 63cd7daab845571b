import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The design system's secondary, outlined button; `compact` selects its
// small form. The whole capsule takes clicks. Under the pointer its outline
// and fill brighten a little: gold outlines are the keyboard's ring.
Button {
    id: button

    property bool compact: false
    readonly property bool lit: hovered && enabled

    horizontalPadding: compact ? 16 : 24
    verticalPadding: compact ? 9 : 12
    hoverEnabled: true
    // Return presses the focused button as Space does.
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    opacity: down ? 0.7 : enabled ? 1 : 0.4

    font.family: BrandFonts.sansFamily
    font.pixelSize: compact ? 14 : 15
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
        objectName: "outline"
        radius: height / 2
        color: button.lit ? Brand.tint(Brand.text, 0.06) : "transparent"
        border.width: 1
        border.color: button.lit ? Brand.faint : Brand.line2
        Behavior on border.color {
            ColorAnimation {
                duration: 150
                easing.type: Easing.OutQuad
            }
        }

        FocusRing {
            shown: button.visualFocus
            controlRadius: button.height / 2
        }
    }
}
