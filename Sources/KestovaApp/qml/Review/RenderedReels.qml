import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The recording's rendered reels: "Ready reels" with the counts line, the
// review store's message with its OK button, and one horizontal row of reel
// cards, rejected reels last. The row is built lazily; sideways wheel
// steps, Shift+wheel and Left/Right scroll it (a plain wheel step scrolls
// the page), and a focused card is kept in view.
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
            BrandText {
                objectName: "counts"
                text: root.model.countsLine
                size: 13
                color: Brand.faint
            }
        }

        Row {
            id: messageLine

            // A refusal answers a card's button, which can lie a screen
            // below this line: a new message scrolls the page it is in
            // until the line shows.
            readonly property string message: root.model.message

            function show() {
                // The column places the line once it is visible.
                column.forceLayout();
                Brand.showInPage(messageLine, 12);
            }

            objectName: "messageLine"
            visible: message !== ""
            spacing: 12
            // In a timer of the line's own, which goes with it (a call
            // deferred by Qt.callLater would run after the view was gone).
            onMessageChanged: if (message !== "")
                showLater.restart()
            Timer {
                id: showLater
                interval: 0
                onTriggered: messageLine.show()
            }
            StatusLine {
                objectName: "message"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.width - okButton.width - 12)
                symbol: "image://symbol/exclamationmark.triangle.fill/gold2"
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

                Keys.onLeftPressed: reelRow.flick(1200, 0)
                Keys.onRightPressed: reelRow.flick(-1200, 0)
            }

            // Sideways wheel steps and Shift+wheel scroll the row; a
            // plain vertical step belongs to the page around it.
            MouseArea {
                objectName: "reelRowWheel"
                anchors.fill: reelRow
                acceptedButtons: Qt.NoButton
                onWheel: wheel => {
                    const sideways = Math.abs(wheel.angleDelta.x) > Math.abs(wheel.angleDelta.y);
                    if (!sideways && !(wheel.modifiers & Qt.ShiftModifier)) {
                        wheel.accepted = false;
                        return;
                    }
                    const delta = sideways ? wheel.angleDelta.x : wheel.angleDelta.y;
                    reelRow.contentX = Math.max(reelRow.originX,
                                                Math.min(reelRow.contentX - delta,
                                                         reelRow.originX + Math.max(0, reelRow.contentWidth - reelRow.width)));
                    wheel.accepted = true;
                }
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
