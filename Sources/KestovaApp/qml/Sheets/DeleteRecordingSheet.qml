import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The confirmation that moves one recording to the Trash. Shown while
// `model` is set; Escape cancels. The keys start on "Move to Trash", ringed
// (on "Cancel" while it may not move it); a focused button takes Return as
// a press of itself, and Return from the box moves it while it may.
Sheet {
    id: sheet

    property DeleteRecordingModel model: null

    objectName: "deleteSheet"
    shown: model !== null
    padding: 28
    contentWidth: 480
    onDismissed: if (model) model.cancel()
    firstFocus: trash.enabled ? trash : cancel

    function trashByKey(event) {
        event.accepted = trash.enabled;
        if (trash.enabled)
            sheet.model.confirm();
    }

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
            // Before the box's own keys: under some desktop themes a
            // checkbox takes Return for itself without ticking.
            Keys.onReturnPressed: event => sheet.trashByKey(event)
            Keys.onEnterPressed: event => sheet.trashByKey(event)
        }
        StatusLine {
            objectName: "stillRecording"
            Layout.fillWidth: true
            visible: sheet.model !== null && sheet.model.stillRecording
            symbol: "image://symbol/exclamationmark.triangle.fill/gold2"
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
                id: cancel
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
}
