import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The system check as a set-up step, in the wizard and in the settings
// window: the step's header, one row per item with its state, the set-up's
// log and the failure, over a row of buttons ("Retry" after a failure, "Run
// check again" once everything is ready, then the host's own, such as
// "Continue"). Given less height than it needs, the step's content scrolls
// and the buttons stay in view. Coming on screen it restores a check that
// passed for this version, else runs one. `ready` tells the host whether
// the user may go on.
Item {
    id: checkStep

    required property SystemCheck check
    property bool inSettings: false
    readonly property bool ready: check.ready
    // The host's buttons, after the step's own.
    default property alias actions: hostActions.data

    implicitWidth: 560
    implicitHeight: body.implicitHeight + 20 + buttons.implicitHeight

    Component.onCompleted: check.appear()

    Flickable {
        id: scroller

        objectName: "stepScroller"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        // The scroll bar sits just beside the step, in the host's margin.
        anchors.rightMargin: -14
        anchors.bottom: buttons.top
        anchors.bottomMargin: 20
        contentWidth: width
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        // On the flickable itself, not on its content: it stays in place.
        BrandScrollBar {
            parent: scroller
            target: scroller
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
        }

        ColumnLayout {
            id: body

            width: checkStep.width
            spacing: 20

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

            // The failure: a plain sentence when the network was the cause,
            // then the set-up's own words in a box of their own.
            Card {
                objectName: "failure"
                Layout.fillWidth: true
                highlighted: true
                visible: checkStep.check.error !== ""

                RowLayout {
                    width: parent.width
                    spacing: 10
                    visible: checkStep.check.errorLead !== ""

                    Image {
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: 18
                        Layout.topMargin: 3
                        fillMode: Image.Pad
                        sourceSize: Qt.size(13, 13)
                        source: "image://symbol/exclamationmark.triangle.fill/" + Brand.gold2
                    }
                    Text {
                        objectName: "errorLead"
                        Layout.fillWidth: true
                        text: checkStep.check.errorLead
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Brand.text
                        font.family: BrandFonts.sansFamily
                        font.pixelSize: 15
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
    }

    RowLayout {
        id: buttons

        objectName: "stepButtons"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 12

        GoldButton {
            objectName: "retry"
            visible: checkStep.check.error !== ""
            text: "Retry"
            compact: true
            onClicked: checkStep.check.run()
        }
        QuietButton {
            objectName: "runAgain"
            visible: checkStep.check.showRunAgain
            text: "Run check again"
            compact: true
            onClicked: checkStep.check.run()
        }
        Item {
            Layout.fillWidth: true
        }
        Row {
            id: hostActions
            spacing: 12
        }
    }
}
