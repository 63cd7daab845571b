import QtQuick
import QtQuick.Layouts
import Kestova

// The Buffer step, in the wizard and in the settings window: the pasted
// key, the account's channels and the ones reels go to. Ready once a choice
// is saved (or was saved before). "Skip — I'll post manually" moves the
// wizard on, so it shows in the wizard only.
ColumnLayout {
    id: bufferStep

    property bool inSettings: false
    property bool ready: model.ready
    readonly property BufferStepModel model: App.newBufferStep(bufferStep, bufferStep.inSettings)

    spacing: 20
    Component.onCompleted: model.appear()

    StepHeader {
        Layout.fillWidth: true
        step: "buffer"
        inSettings: bufferStep.inSettings
        subtitle: "Connect Buffer and pick the channels your reels are scheduled to. Every clip lands where your audience already is."
    }

    Card {
        objectName: "keyCard"
        Layout.fillWidth: true

        CardTitle {
            text: "Buffer API key"
        }
        BrandField {
            objectName: "key"
            width: parent.width
            mono: true
            echoMode: TextInput.Password
            placeholderText: "Paste your key"
            Accessible.name: "Buffer API key"
            enabled: !bufferStep.model.busy
            text: bufferStep.model.key
            onTextEdited: bufferStep.model.key = text
            onAccepted: bufferStep.model.connect()
        }
        Note {
            width: parent.width
            text: "In Buffer: Settings → API → create a key, then paste it here. It's stored in your keyring."
        }
        Note {
            width: parent.width
            visible: bufferStep.model.temporaryHosting
            text: "Temporary hosting: videos are uploaded to a public link that expires in 3 days. Set up permanent hosting before real use."
        }
        Row {
            spacing: 12

            GoldButton {
                objectName: "connect"
                compact: true
                enabled: bufferStep.model.canConnect
                text: bufferStep.model.connectLabel
                onClicked: bufferStep.model.connect()
            }
            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                visible: bufferStep.model.busy
            }
        }
    }

    StatusLine {
        objectName: "error"
        Layout.fillWidth: true
        visible: bufferStep.model.error !== ""
        symbol: "image://symbol/exclamationmark.triangle.fill/gold2"
        text: bufferStep.model.error
    }

    Card {
        objectName: "channelsCard"
        Layout.fillWidth: true
        visible: bufferStep.model.channels.length > 0

        CardTitle {
            text: "Post to"
        }
        Repeater {
            model: bufferStep.model.channels

            // The box, then the service's icon, the name and the service.
            Row {
                id: row

                required property var modelData

                spacing: 8

                BrandToggle {
                    id: toggle
                    objectName: "channel-" + row.modelData.id
                    anchors.verticalCenter: parent.verticalCenter
                    checked: row.modelData.checked
                    Accessible.name: row.modelData.name + ", " + row.modelData.detail
                    onToggled: bufferStep.model.setChecked(row.modelData.id, checked)
                }
                Image {
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    fillMode: Image.Pad
                    sourceSize: Qt.size(13, 13)
                    source: "image://symbol/" + row.modelData.symbol + "/gold"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.name
                    textFormat: Text.PlainText
                    color: Brand.text
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 15

                    TapHandler {
                        onTapped: bufferStep.model.setChecked(row.modelData.id, !toggle.checked)
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "  " + row.modelData.detail
                    textFormat: Text.PlainText
                    color: Brand.faint
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 15
                }
            }
        }
        GoldButton {
            objectName: "save"
            compact: true
            enabled: bufferStep.model.canSave
            text: "Save selection"
            onClicked: bufferStep.model.save()
        }
        StatusLine {
            objectName: "saved"
            width: parent.width
            visible: bufferStep.model.saved
            symbol: "image://symbol/checkmark.circle.fill/gold"
            text: bufferStep.model.savedText
        }
    }

    Note {
        Layout.fillWidth: true
        text: "Buffer's free plan only allows a limited number of scheduled posts at a time (about 10)."
    }

    LinkButton {
        objectName: "skip"
        visible: !bufferStep.inSettings
        text: "Skip — I'll post manually"
        onClicked: bufferStep.model.skip()
    }
}
