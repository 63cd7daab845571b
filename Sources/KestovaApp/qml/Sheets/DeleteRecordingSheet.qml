import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The confirmation that moves one recording to the Trash. Shown while
// `model` is set; Escape cancels, Return moves it (only while it may).
Sheet {
    id: sheet

    property DeleteRecordingModel model: null

    objectName: "deleteSheet"
    shown: model !== null
    padding: 28
    contentWidth: 480
    onDismissed: if (model) model.cancel()

    ColumnLayout {
        width: 480
        spacing: 18

        Eyebrow {
            text: "Delete"
        }
        SerifTitle {
            Layout.fillWidth: true
            markup: "Delete this *recording?*"
            size: 30
        }
        BrandText {
            objectName: "summary"
            Layout.fillWidth: true
            text: sheet.model ? sheet.model.summary : ""
            size: 15
            color: Brand.muted
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(fontInfo.pixelSize * 1.2) + 3
        }
        BrandToggle {
            objectName: "alsoDerived"
            Layout.fillWidth: true
            text: sheet.model ? sheet.model.derivedLabel : ""
            checked: sheet.model ? sheet.model.alsoDerived : true
            onToggled: if (sheet.model) sheet.model.alsoDerived = checked
        }
        StatusLine {
            objectName: "stillRecording"
            Layout.fillWidth: true
            visible: sheet.model !== null && sheet.model.stillRecording
            symbol: "image://symbol/exclamationmark.triangle.fill/" + Brand.gold2
            color: Brand.gold2
            text: "This call is still being recorded. Stop the recording first."
        }
        BrandText {
            objectName: "error"
            Layout.fillWidth: true
            visible: text !== ""
            text: sheet.model ? sheet.model.error : ""
            size: 13
            color: Brand.red
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Item {
                Layout.fillWidth: true
            }
            QuietButton {
                objectName: "cancel"
                text: "Cancel"
                compact: true
                onClicked: sheet.model.cancel()
            }
            GoldButton {
                id: trash
                objectName: "moveToTrash"
                text: "Move to Trash"
                compact: true
                enabled: sheet.model !== null && !sheet.model.stillRecording
                onClicked: sheet.model.confirm()
            }
        }
    }

    // Return moves it while the button may; Escape is the sheet's own.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible && trash.enabled
        onActivated: sheet.model.confirm()
    }
}
