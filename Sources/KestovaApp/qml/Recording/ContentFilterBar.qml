import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The content filter of a recording: the chips "All", "Reels" and "Posts"
// with their counts, and how much content is ready. A chip is a checkable
// button, checked when its filter is the chosen one.
Item {
    id: bar

    property ContentFilterModel model

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        Repeater {
            // Always three chips: their delegates stay (and keep the keyboard
            // focus) when the counts or the filter change.
            model: 3

            delegate: Button {
                id: chipButton

                required property int index
                readonly property var chip: bar.model ? bar.model.chips[index] : undefined
                readonly property bool selected: chip !== undefined && chip.selected

                objectName: "chip-" + (chip !== undefined ? chip.filter : index)
                checkable: true
                checked: selected
                hoverEnabled: true
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                text: chip !== undefined ? chip.label : ""
                Accessible.name: chip !== undefined ? chip.label + ", " + chip.count : ""
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: {
                    bar.model.pick(chip.filter);
                    checked = Qt.binding(() => chipButton.selected);
                }

                contentItem: Row {
                    spacing: 6

                    BrandText {
                        objectName: "label"
                        anchors.verticalCenter: parent.verticalCenter
                        text: chipButton.text
                        size: 13
                        weight: Font.DemiBold
                        color: chipButton.selected ? Brand.goldInk : Brand.text
                    }
                    BrandText {
                        objectName: "count"
                        anchors.verticalCenter: parent.verticalCenter
                        text: chipButton.chip !== undefined ? String(chipButton.chip.count) : ""
                        size: 11
                        weight: Font.Medium
                        opacity: 0.75
                        color: chipButton.selected ? Brand.goldInk : Brand.text
                    }
                }

                background: Rectangle {
                    radius: height / 2
                    color: chipButton.selected ? Brand.gold : Brand.bg2
                    border.width: chipButton.selected ? 0 : 1
                    border.color: Brand.line2

                    FocusRing {
                        shown: chipButton.visualFocus
                        controlRadius: chipButton.height / 2
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
        }

        BrandText {
            objectName: "readyLine"
            visible: bar.model !== null && bar.model.readyLine.length > 0
            text: bar.model ? bar.model.readyLine : ""
            size: 13
            color: Brand.faint
        }
    }
}
