import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// What the "Content" tab shows before anything was made from a call: how
// content arrives, and the discover button with the reason it can't run.
ColumnLayout {
    id: root

    property string note
    property bool disabled: false
    property string help

    signal findReels

    spacing: 14

    Eyebrow {
        text: "Content"
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: box.implicitHeight + 44
        radius: 16
        color: Brand.card
        border.width: 1
        border.color: Brand.line

        RowLayout {
            id: box
            anchors.fill: parent
            anchors.margins: 22
            spacing: 20

            Image {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 4
                source: "image://symbol/sparkles/gold"
                sourceSize: Qt.size(26, 26)
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 10

                SerifTitle {
                    Layout.fillWidth: true
                    markup: "No content *yet.*"
                    size: 26
                }
                Note {
                    objectName: "note"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 560
                    size: 14
                    text: root.note
                }
                // The wrapper keeps the tooltip when the button is disabled.
                Item {
                    Layout.topMargin: 4
                    implicitWidth: discover.implicitWidth
                    implicitHeight: discover.implicitHeight
                    BrandToolTip {
                        shown: discoverHover.hovered
                        text: root.help
                    }

                    GoldButton {
                        id: discover
                        objectName: "discover"
                        text: "Discover content"
                        enabled: !root.disabled
                        onClicked: root.findReels()
                    }
                    HoverHandler {
                        id: discoverHover
                    }
                }
            }
        }
    }
}
