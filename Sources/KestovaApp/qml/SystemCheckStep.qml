import QtQuick
import QtQuick.Layouts
import Kestova

// The system check as a set-up step, in the wizard and in the settings
// window: the step's header, one row per item with its state, the set-up's
// log, "Run check again" once everything is ready, and the failure with
// "Retry". Coming on screen it restores a check that passed for this
// version, else runs one. `ready` tells the host whether the user may go on.
ColumnLayout {
    id: checkStep

    required property SystemCheck check
    property bool inSettings: false
    readonly property bool ready: check.ready

    spacing: 20

    Component.onCompleted: check.appear()

    StepHeader {
        Layout.fillWidth: true
        step: "systemCheck"
        inSettings: checkStep.inSettings
        subtitle: "Installing the video tools and the speech model. The first run takes a few minutes — nothing for you to configure."
    }

    Card {
        objectName: "items"
        Layout.fillWidth: true

        Repeater {
            model: checkStep.check

            Item {
                id: row

                required property int index
                required property var model
                readonly property string name: model.name
                // "pending", "running", "done" or "failed" (an Item's own
                // `state` is its states' name, hence not the role's name).
                readonly property string itemState: model.state
                readonly property string status: model.status

                objectName: "item" + index
                width: parent.width
                implicitHeight: line.implicitHeight + 8
                Accessible.role: Accessible.StaticText
                Accessible.name: name + ", " + status

                RowLayout {
                    id: line

                    y: 4
                    width: parent.width
                    spacing: 12

                    Item {
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18

                        Spinner {
                            anchors.centerIn: parent
                            visible: row.itemState === "running"
                        }
                        Image {
                            objectName: "stateIcon"
                            anchors.centerIn: parent
                            visible: row.itemState !== "running"
                            sourceSize: Qt.size(16, 16)
                            source: row.itemState === "done" ? "image://symbol/checkmark.circle.fill/" + Brand.gold
                                  : row.itemState === "failed" ? "image://symbol/xmark.circle.fill/" + Brand.red
                                  : "image://symbol/circle/" + Brand.line2
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.name
                        textFormat: Text.PlainText
                        color: Brand.text
                        font.family: BrandFonts.sansFamily
                        font.pixelSize: 15
                    }
                    Text {
                        objectName: "status"
                        text: row.status
                        textFormat: Text.PlainText
                        color: Brand.faint
                        font.family: BrandFonts.sansFamily
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        font.letterSpacing: 1
                    }
                }
            }
        }
    }

    Column {
        objectName: "log"
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        visible: checkStep.check.log.length > 0
        spacing: 5

        Repeater {
            model: checkStep.check.log

            Text {
                required property string modelData

                width: parent.width
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Brand.faint
                font.family: "monospace"
                font.pixelSize: 13
            }
        }
    }

    QuietButton {
        objectName: "runAgain"
        visible: checkStep.check.showRunAgain
        text: "Run check again"
        compact: true
        onClicked: checkStep.check.run()
    }

    Card {
        objectName: "failure"
        Layout.fillWidth: true
        highlighted: true
        visible: checkStep.check.error !== ""

        // A status line whose text can be selected and copied.
        RowLayout {
            width: parent.width
            spacing: 10

            Image {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 18
                Layout.topMargin: 3
                fillMode: Image.Pad
                sourceSize: Qt.size(13, 13)
                source: "image://symbol/exclamationmark.triangle.fill/" + Brand.gold2
            }
            TextEdit {
                objectName: "error"
                Layout.fillWidth: true
                text: checkStep.check.error
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Brand.text
                selectionColor: Brand.tint(Brand.gold, 0.4)
                selectedTextColor: Brand.text
                font.family: BrandFonts.sansFamily
                font.pixelSize: 15
            }
        }
        GoldButton {
            objectName: "retry"
            text: "Retry"
            compact: true
            onClicked: checkStep.check.run()
        }
    }
}
