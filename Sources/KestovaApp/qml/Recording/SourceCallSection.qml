import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The call itself: its video, the facts about the recording, its
// warnings, and the transcript.
ColumnLayout {
    id: root

    required property RecordingDetailModel detail

    // One labelled fact; the value can be selected and copied.
    component InfoRow: ColumnLayout {
        id: info

        property string label
        property string value
        property bool mono: false
        default property alias accessory: accessoryHolder.data

        spacing: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ": " + value

        Text {
            text: info.label.toLocaleUpperCase()
            textFormat: Text.PlainText
            font.family: BrandFonts.sansFamily
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
            color: Brand.faint
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            TextEdit {
                objectName: "value"
                Layout.fillWidth: true
                text: info.value
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: info.mono ? "monospace" : BrandFonts.sansFamily
                font.pixelSize: info.mono ? 12 : 13
                font.weight: info.mono ? Font.Medium : Font.Normal
                color: Brand.muted
                selectionColor: Brand.tint(Brand.gold, 0.4)
            }
            Item {
                id: accessoryHolder
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
            }
        }
    }

    spacing: 18

    RowLayout {
        Layout.fillWidth: true
        spacing: 16

        // The player card.
        Rectangle {
            objectName: "playerCard"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            implicitHeight: playerArea.height + 20
            radius: 16
            color: Brand.card
            border.width: 1
            border.color: Brand.line

            Item {
                id: playerArea
                x: 10
                y: 10
                width: parent.width - 20
                height: width * 9 / 16

                Loader {
                    anchors.fill: parent
                    active: root.detail.player !== null && !root.detail.recordingNow
                    sourceComponent: PlayerView {
                        objectName: "player"
                        controller: root.detail.player
                        orientation: root.detail.videoOrientation
                        controls: PlayerView.Floating
                        surroundColor: Brand.card
                    }
                }
                // While the capture writes the file there is nothing to play
                // yet: the player opens the file once the recording ends.
                Rectangle {
                    visible: root.detail.recordingNow
                    anchors.fill: parent
                    radius: 12
                    color: "black"

                    BrandText {
                        objectName: "recordingNote"
                        anchors.centerIn: parent
                        text: "Recording\u2026"
                        size: 15
                        color: Brand.muted
                    }
                }
                Chip {
                    objectName: "rec"
                    visible: root.detail.recordingNow
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 12
                    text: "REC"
                    dot: Brand.red
                }
            }
        }

        // The fact box.
        Rectangle {
            objectName: "facts"
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: 220
            Layout.preferredWidth: 280
            Layout.maximumWidth: 300
            implicitHeight: factColumn.implicitHeight + 28
            radius: 16
            color: Brand.card
            border.width: 1
            border.color: Brand.line

            ColumnLayout {
                id: factColumn
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 7

                Eyebrow {
                    Layout.bottomMargin: 2
                    text: "Details"
                }
                Repeater {
                    model: root.detail.facts

                    delegate: InfoRow {
                        required property var modelData
                        Layout.fillWidth: true
                        label: modelData.label
                        value: modelData.value
                    }
                }
                InfoRow {
                    objectName: "transcriptFact"
                    Layout.fillWidth: true
                    label: "Transcript"
                    value: root.detail.transcriptStatus
                }
                InfoRow {
                    visible: root.detail.callName !== ""
                    Layout.fillWidth: true
                    label: "Call"
                    value: root.detail.callName
                }
                InfoRow {
                    objectName: "room"
                    visible: root.detail.room !== ""
                    Layout.fillWidth: true
                    label: "Meet room"
                    value: root.detail.room
                    mono: true

                    Button {
                        id: copyRoom
                        objectName: "copyRoom"
                        implicitWidth: 18
                        implicitHeight: 18
                        flat: true
                        padding: 0
                        background: Item {
                            FocusRing {
                                shown: copyRoom.visualFocus
                                controlRadius: 4
                            }
                        }
                        HoverHelp {
                            shown: copyRoom.hovered
                            text: "Copy room code"
                        }
                        Accessible.name: "Copy room code"
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        contentItem: Image {
                            source: root.detail.roomCopied ? "image://symbol/checkmark/gold"
                                                           : "image://symbol/doc.on.doc/faint"
                            sourceSize: Qt.size(12, 12)
                            fillMode: Image.Pad
                        }
                        onClicked: root.detail.copyRoom()
                    }
                }
            }
        }
    }

    Repeater {
        model: root.detail.warnings

        delegate: StatusLine {
            required property string modelData
            Layout.fillWidth: true
            symbol: "image://symbol/exclamationmark.triangle.fill/gold2"
            color: Brand.gold2
            text: modelData
        }
    }

    TranscriptView {
        Layout.fillWidth: true
        Layout.topMargin: 8
        transcript: root.detail.transcript
    }
}
