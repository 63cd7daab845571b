import QtQuick
import QtQuick.Controls.Basic
import Kestova

// A failure's text as a tool gave it, in the monospaced face on a dark
// box: wrapped to the box's width, selectable, and at most `maximumLines`
// high; a longer text scrolls inside the box.
Rectangle {
    id: box

    property string text
    property color textColor: Brand.red
    property int maximumLines: 8

    implicitHeight: Math.min(edit.implicitHeight, maximumLines * metrics.lineSpacing) + 24
    radius: 8
    color: Brand.bg2

    FontMetrics {
        id: metrics
        font: edit.font
    }

    Flickable {
        id: scroller

        objectName: "errorScroller"
        x: 12
        y: 12
        width: parent.width - 24
        height: parent.height - 24
        contentWidth: width
        contentHeight: edit.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        TextEdit {
            id: edit

            objectName: "errorText"
            width: scroller.width
            // Room for the scroll bar, so that it never covers the text.
            rightPadding: 10
            text: box.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.family: "monospace"
            font.pixelSize: 13
            color: box.textColor
            selectionColor: Brand.tint(Brand.gold, 0.4)
            selectedTextColor: Brand.text
        }
    }
}
