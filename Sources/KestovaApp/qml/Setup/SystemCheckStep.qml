import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The system check as a set-up step, in the wizard and in the settings
// window: the step's header, one row per item with its state, the set-up's
// log, "Run check again" once everything is ready, and a failure's card:
// its sentence with "Retry" beside it, over the set-up's own words. The
// host's page scrolls; a failure scrolls it until the card shows, however
// long the log grew. Coming on screen it restores a check that passed for
// this version, else runs one. `ready` tells the host whether the user may
// go on.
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
        subtitle: checkStep.check.subtitle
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
                            source: row.itemState === "done" ? "image://symbol/checkmark.circle.fill/gold"
                                  : row.itemState === "failed" ? "image://symbol/xmark.circle.fill/red"
                                  : "image://symbol/circle/line2"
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

    // The failure: what happened in a plain sentence with the way out beside
    // it, then the set-up's own words in a box of their own.
    Card {
        id: failure

        objectName: "failure"
        Layout.fillWidth: true
        highlighted: true
        visible: checkStep.check.error !== ""
        // Shown when the check fails, wherever the page was scrolled. The
        // layout places the card only after it turns visible, so it is
        // brought into view again each time the layout moves or grows it.
        function reveal() {
            if (visible)
                revealLater.restart();
        }
        onVisibleChanged: reveal()
        onYChanged: reveal()
        onHeightChanged: reveal()
        // In a timer of the card's own, which goes with it (a call deferred
        // by Qt.callLater would run after a wizard page that was gone).
        Timer {
            id: revealLater
            interval: 0
            onTriggered: Brand.showInPage(failure, 24)
        }

        RowLayout {
            width: parent.width
            spacing: 10

            Image {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 18
                Layout.topMargin: 3
                fillMode: Image.Pad
                sourceSize: Qt.size(13, 13)
                source: "image://symbol/exclamationmark.triangle.fill/gold2"
            }
            Text {
                objectName: "errorLead"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: checkStep.check.errorLead
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Brand.text
                font.family: BrandFonts.sansFamily
                font.pixelSize: 15
            }
            GoldButton {
                objectName: "retry"
                Layout.alignment: Qt.AlignTop
                text: "Retry"
                compact: true
                onClicked: checkStep.check.run()
            }
        }
        ErrorBox {
            objectName: "error"
            width: parent.width
            text: checkStep.check.error
            textColor: Brand.text
            maximumLines: 10
        }
    }
}
