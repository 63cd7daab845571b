import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The primary, gold-filled call to action; `compact` selects its small form
// (smaller type and padding, no glow).
Button {
    id: button

    property bool compact: false
    // Off as `enabled: false` turns a button off, except that a button that
    // has the keys keeps them, ringed, until they move on: one turned off by
    // the work it started (and not on again after) leaves the keyboard where
    // the user was, and Tab goes on from there rather than from the
    // window's top. Its work refuses a press while it is off.
    property bool off: false
    readonly property bool lit: hovered && enabled && !off

    enabled: !off || activeFocus

    horizontalPadding: compact ? 18 : 26
    verticalPadding: compact ? 10 : 13
    hoverEnabled: true
    // Return presses the focused button as Space does.
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    opacity: down && !off ? 0.85 : enabled && !off ? 1 : 0.45

    font.family: BrandFonts.sansFamily
    font.pixelSize: compact ? 14 : 15
    font.weight: Font.DemiBold

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        color: Brand.goldInk
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Item {
        // The glow: the capsule's soft gold shadow, 8 below it.
        SoftShadow {
            objectName: "glow"
            visible: !button.compact
            x: -spread
            y: 8 - spread
            width: parent.width + 2 * spread
            height: parent.height + 2 * spread
            radius: 14
            cornerRadius: parent.height / 2
            color: Brand.tint(Brand.gold, 0.35)
        }

        FocusRing {
            shown: button.visualFocus
            controlRadius: button.height / 2
        }

        Rectangle {
            objectName: "fill"
            anchors.fill: parent
            radius: height / 2
            color: button.lit ? Brand.gold2 : Brand.gold
            Behavior on color {
                ColorAnimation {
                    duration: 150
                    easing.type: Easing.OutQuad
                }
            }
        }
    }
}
