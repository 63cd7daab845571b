import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The updates step, in the wizard and in the settings window: a manual
// check each time it comes on screen, and a card for the update centre's
// phase. Ready once a check has ended, whatever it found, or after "Skip".
ColumnLayout {
    id: updatesStep

    property bool inSettings: false
    property bool ready: model.ready
    readonly property UpdatesStepModel model: App.newUpdatesStep(updatesStep)

    spacing: 20
    Component.onCompleted: model.appear()

    StepHeader {
        Layout.fillWidth: true
        step: "updates"
        inSettings: updatesStep.inSettings
        subtitle: updatesStep.model.subtitle
    }

    Card {
        objectName: "updateCard"
        Layout.fillWidth: true

        RowLayout {
            visible: updatesStep.model.card === "checking" || updatesStep.model.card === "installing"
            width: parent.width
            spacing: 10
            Spinner {}
            Text {
                Layout.fillWidth: true
                text: updatesStep.model.statusText
                textFormat: Text.PlainText
                color: Brand.muted
                font.family: BrandFonts.sansFamily
                font.pixelSize: 15
            }
        }

        StatusLine {
            objectName: "status"
            width: parent.width
            visible: ["upToDate", "noInfo", "checkFailed", "waiting"].includes(updatesStep.model.card)
            symbol: updatesStep.model.card === "upToDate" || updatesStep.model.card === "noInfo"
                    ? "image://symbol/checkmark.circle.fill/gold"
                    : "image://symbol/exclamationmark.triangle.fill/gold2"
            text: updatesStep.model.statusText
        }

        CardTitle {
            width: parent.width
            visible: text !== ""
            text: updatesStep.model.title
        }
        TextEdit {
            width: parent.width
            visible: text !== ""
            text: updatesStep.model.notes
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Brand.muted
            font.family: BrandFonts.sansFamily
            font.pixelSize: 15
        }
        StatusLine {
            objectName: "failure"
            width: parent.width
            visible: text !== ""
            symbol: "image://symbol/exclamationmark.triangle.fill/gold2"
            text: updatesStep.model.failure
        }
        ProgressBar {
            width: parent.width
            visible: updatesStep.model.card === "downloading"
            from: 0
            to: 1
            value: updatesStep.model.fraction
            palette.highlight: Brand.gold
        }

        Row {
            spacing: 12
            visible: ["upToDate", "noInfo", "checkFailed", "offer", "waiting"].includes(updatesStep.model.card)

            QuietButton {
                objectName: "checkAgain"
                compact: true
                visible: ["upToDate", "noInfo", "checkFailed"].includes(updatesStep.model.card)
                text: updatesStep.model.card === "upToDate" ? "Check for updates"
                      : updatesStep.model.card === "noInfo" ? "Check again" : "Try again"
                onClicked: updatesStep.model.check()
            }
            GoldButton {
                objectName: "updateNow"
                compact: true
                visible: updatesStep.model.card === "offer" && updatesStep.model.blockedText === ""
                text: "Update now"
                onClicked: updatesStep.model.installNow()
            }
            QuietButton {
                objectName: "skip"
                compact: true
                visible: updatesStep.model.card === "offer"
                text: "Skip"
                onClicked: updatesStep.model.skip()
            }
            QuietButton {
                objectName: "cancelWaiting"
                compact: true
                visible: updatesStep.model.card === "waiting"
                text: "Cancel"
                onClicked: updatesStep.model.cancelWaiting()
            }
        }
        // Where this copy can't be changed, the reason stands in place of
        // "Update now".
        Note {
            width: parent.width
            visible: updatesStep.model.card === "offer"
            text: updatesStep.model.blockedText !== "" ? updatesStep.model.blockedText
                  : "Downloads, verifies and installs the new version, then reopens the app."
        }
    }
}
