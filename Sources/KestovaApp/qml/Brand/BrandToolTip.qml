import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The design system's tool tip: a small dark card over its owner with the
// text in the sans face. The owner says when it wants it (`shown`, as a rule
// while the pointer is over it); it stays hidden while a menu is open, so it
// never covers a menu's entries.
ToolTip {
    id: tip

    property bool shown: false

    visible: shown && text !== "" && Brand.openMenus === 0
    delay: 500
    // It goes when its owner no longer wants it, not on a click elsewhere
    // (which would end the binding above).
    closePolicy: Popup.NoAutoClose
    width: Math.min(implicitWidth, 360)
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6

    contentItem: Text {
        objectName: "toolTipText"
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: BrandFonts.sansFamily
        font.pixelSize: 12
        color: Brand.text
    }

    background: Rectangle {
        objectName: "toolTipBackground"
        radius: 8
        color: Brand.card
        border.width: 1
        border.color: Brand.line2
    }
}
