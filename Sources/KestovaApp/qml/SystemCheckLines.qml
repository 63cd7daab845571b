import QtQuick
import QtQuick.Layouts
import Kestova

// The system check as lines: one row per item with its status word, the
// set-up's log and the failure text. `check` is a SystemCheck.
ColumnLayout {
    id: lines

    required property SystemCheck check

    spacing: 12

    Repeater {
        model: lines.check

        RowLayout {
            required property string name
            required property string status

            Layout.fillWidth: true
            spacing: 12

            Text {
                Layout.fillWidth: true
                text: parent.name
                textFormat: Text.PlainText
                color: Brand.text
                font.family: BrandFonts.sansFamily
                font.pixelSize: 15
            }
            Text {
                text: parent.status
                textFormat: Text.PlainText
                color: Brand.faint
                font.family: BrandFonts.sansFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
                font.letterSpacing: 1
            }
        }
    }

    Repeater {
        model: lines.check.log

        Text {
            required property string modelData

            Layout.fillWidth: true
            text: modelData
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Brand.faint
            font.family: "monospace"
            font.pixelSize: 13
        }
    }

    TextEdit {
        objectName: "error"
        Layout.fillWidth: true
        visible: lines.check.error !== ""
        text: lines.check.error
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: Brand.gold2
        font.family: BrandFonts.sansFamily
        font.pixelSize: 13
    }

    QuietButton {
        objectName: "runAgain"
        compact: true
        visible: lines.check.showRunAgain || lines.check.error !== ""
        text: lines.check.error !== "" ? "Retry" : "Run check again"
        onClicked: lines.check.run()
    }
}
