import QtQuick
import QtQuick.Layouts
import Kestova

// The recorder step, in the wizard and in the settings window: install or
// repair the recorder, whether it starts at login and whether it runs, and
// what the camera and microphone need. Ready once the recorder is set to
// start at login (or the user says they lifted its switch-off) and runs.
ColumnLayout {
    id: recorderStep

    property bool inSettings: false
    property bool ready: model.ready
    readonly property RecorderStepModel model: App.newRecorderStep(recorderStep)

    spacing: 20
    Component.onCompleted: model.appear()

    StepHeader {
        Layout.fillWidth: true
        step: "recorder"
        inSettings: recorderStep.inSettings
        // The folder stays on one line: a word joiner after each slash.
        subtitle: recorderStep.model.introduction + " It records your camera and microphone into "
                  + App.mainWindow.recordingsFolder.replace(/\//g, "/\u2060") + ". You just take the call."
    }

    Card {
        objectName: "installCard"
        Layout.fillWidth: true

        Row {
            spacing: 12
            bottomPadding: 4

            GoldButton {
                objectName: "fix"
                compact: true
                enabled: !recorderStep.model.busy
                text: recorderStep.model.buttonText
                onClicked: recorderStep.model.fix()
            }
            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                visible: recorderStep.model.busy
            }
        }

        StatusLine {
            objectName: "loginRow"
            width: parent.width
            symbol: recorderStep.model.loginRow === "enabled" ? "image://symbol/checkmark.circle.fill/gold"
                    : recorderStep.model.loginRow === "approval" ? "image://symbol/exclamationmark.triangle.fill/gold2"
                    : "image://symbol/circle/faint"
            text: recorderStep.model.loginText
        }
        Row {
            visible: recorderStep.model.loginRow === "approval"
            leftPadding: 28
            spacing: 12

            QuietButton {
                objectName: "copyCommand"
                compact: true
                text: "Copy command"
                onClicked: recorderStep.model.copyCommand()
            }
            BrandToggle {
                objectName: "approvalAcknowledged"
                anchors.verticalCenter: parent.verticalCenter
                text: "I've turned it on"
                checked: recorderStep.model.approvalAcknowledged
                onToggled: recorderStep.model.approvalAcknowledged = checked
            }
        }
        // That answer, when it couldn't be saved.
        StatusLine {
            objectName: "saveProblem"
            x: 28
            width: parent.width - 28
            visible: recorderStep.model.saveProblem !== ""
            symbol: "image://symbol/exclamationmark.triangle.fill/gold2"
            text: recorderStep.model.saveProblem
        }

        StatusLine {
            objectName: "runningRow"
            width: parent.width
            symbol: recorderStep.model.needsAttention ? "image://symbol/exclamationmark.triangle.fill/gold2"
                    : recorderStep.model.running ? "image://symbol/checkmark.circle.fill/gold"
                    : "image://symbol/circle/faint"
            text: recorderStep.model.runningText
        }
        TextEdit {
            width: parent.width
            leftPadding: 28
            visible: text !== ""
            text: recorderStep.model.runningNote
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Brand.faint
            font.family: BrandFonts.sansFamily
            font.pixelSize: 13
        }

        StatusLine {
            objectName: "error"
            width: parent.width
            visible: recorderStep.model.error !== ""
            symbol: "image://symbol/exclamationmark.triangle.fill/gold2"
            text: recorderStep.model.error
        }
        TextEdit {
            objectName: "errorDetails"
            width: parent.width
            leftPadding: 28
            visible: recorderStep.model.error !== "" && text !== ""
            text: recorderStep.model.errorDetails
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Brand.faint
            font.family: BrandFonts.sansFamily
            font.pixelSize: 13
        }
    }

    Card {
        objectName: "permissionsCard"
        Layout.fillWidth: true

        CardTitle {
            text: "Camera and microphone"
        }
        Note {
            objectName: "devicesNote"
            width: parent.width
            size: 14.5
            text: recorderStep.model.devicesNote
        }
        StatusLine {
            width: parent.width
            symbol: "image://symbol/camera.fill/gold"
            text: "Camera — to record you"
        }
        StatusLine {
            width: parent.width
            symbol: "image://symbol/mic.fill/gold"
            text: "Microphone — to record your voice"
        }
    }
}
