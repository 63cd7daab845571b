import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The recording's rendered reels: "Ready reels" with the counts line, the
// review store's message with its OK button, and one horizontal row of reel
// cards, rejected reels last. The row is built lazily; the wheel and
// Left/Right scroll it, and a focused card is kept in view.
FocusScope {
    id: root

    required property ReelsGridModel model

    implicitWidth: 820
    implicitHeight: column.implicitHeight
    onWidthChanged: model.availableWidth = width
    Component.onCompleted: {
        model.availableWidth = width
        model.shown()
    }

    Column {
        id: column
        width: root.width
        spacing: 16

        Column {
            spacing: 4
            Eyebrow {
                text: "Ready reels"
            }
            Text {
                objectName: "counts"
                text: root.model.countsLine
                textFormat: Text.PlainText
                font.family: BrandFonts.sansFamily
                font.pixelSize: 13
                color: Brand.faint
            }
        }

        Row {
            objectName: "messageLine"
            visible: root.model.message !== ""
            spacing: 12
            StatusLine {
                objectName: "message"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.width - okButton.width - 12)
                symbol: "qrc:/qt-project.org/imports/Kestova/qml/symbols/exclamationmark.triangle.fill.svg"
                color: Brand.gold2
                text: root.model.message
            }
            QuietButton {
                id: okButton
                objectName: "messageOK"
                anchors.verticalCenter: parent.verticalCenter
                compact: true
                text: "OK"
                onClicked: root.model.clearMessage()
            }
        }

        Item {
            width: root.width
            height: reelRow.contentItem.childrenRect.height > 0 ? reelRow.contentItem.childrenRect.height : 1

            ListView {
                id: reelRow
                objectName: "reelRow"
                anchors.fill: parent
                orientation: ListView.Horizontal
                spacing: 16
                footer: Item {
                    width: 4
                    height: 1
                }
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationEnabled: false
                model: root.model
                activeFocusOnTab: false
                delegate: ReelCard {
                    required property int index
                    required property var model
                    objectName: "reel-" + index
                    grid: root.model
                    row: index
                    card: model
                    onActiveFocusChanged: if (activeFocus)
                        reelRow.positionViewAtIndex(index, ListView.Contain)
                }

                WheelHandler {
                    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                    orientation: Qt.Vertical
                    onWheel: event => {
                        const delta = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
                        reelRow.contentX = Math.max(reelRow.originX,
                                                Math.min(reelRow.contentX - delta,
                                                         reelRow.originX + Math.max(0, reelRow.contentWidth - reelRow.width)))
                        event.accepted = true
                    }
                }

                Keys.onLeftPressed: reelRow.flick(1200, 0)
                Keys.onRightPressed: reelRow.flick(-1200, 0)
            }

            Rectangle {
                objectName: "edgeFade"
                visible: root.model.fadeVisible
                anchors.right: parent.right
                width: 32
                height: parent.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop {
                        position: 0
                        color: Brand.tint(Brand.bg, 0)
                    }
                    GradientStop {
                        position: 1
                        color: Brand.bg
                    }
                }
            }
        }
    }
}
