import QtQuick
import QtQuick.Layouts
import Kestova

// The working line of a chat: the spinner, what is being done and, when a
// start time is known, the time since then (`elapsed`, empty for none).
RowLayout {
    id: line

    property string text
    property string elapsed

    spacing: 10
    Accessible.role: Accessible.StaticText
    Accessible.name: elapsed === "" ? text : text + ", " + elapsed

    Spinner {
        Layout.alignment: Qt.AlignVCenter
    }
    BrandText {
        objectName: "statusText"
        Layout.maximumWidth: Math.max(0, line.width - 28 - 10 - (elapsedText.visible ? elapsedText.width + 10 : 0))
        Layout.alignment: Qt.AlignVCenter
        text: line.text
        size: 13
        color: Brand.muted
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    BrandText {
        id: elapsedText

        objectName: "elapsed"
        Layout.alignment: Qt.AlignVCenter
        // Room for the widest time of its length, so the line does not jump
        // as the digits change.
        Layout.preferredWidth: Math.max(implicitWidth, widest.width)
        visible: line.elapsed !== ""
        text: line.elapsed
        size: 13
        color: Brand.faint

        TextMetrics {
            id: widest
            font.family: BrandFonts.sansFamily
            font.pixelSize: 13
            text: line.elapsed.replace(/[0-9]/g, "0")
        }
    }
    // The time follows the text; the rest of the line stays empty.
    Item {
        Layout.fillWidth: true
    }
}
