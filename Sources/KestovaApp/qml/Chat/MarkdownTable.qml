import QtQuick
import QtQuick.Layouts
import Kestova

// A Markdown table as a grid: the header in small faint capitals, then the
// rows, each cell under a rule, the first column in gold. `columns` gives
// each column's width (fixed, or flexible from a minimum).
Rectangle {
    id: table

    required property var header
    required property var rows
    required property var columns

    signal linkActivated(string link)

    objectName: "grid"
    implicitHeight: grid.implicitHeight + 2
    radius: 10
    color: Brand.bg2
    border.width: 1
    border.color: Brand.line

    GridLayout {
        id: grid

        x: 12
        width: parent.width - 24
        columns: Math.max(1, table.header.length)
        columnSpacing: 12
        rowSpacing: 0

        Repeater {
            model: table.header

            BrandText {
                required property int index
                required property string modelData

                objectName: "headerCell"
                Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                Layout.fillWidth: table.columns[index].flexible
                Layout.minimumWidth: table.columns[index].width
                Layout.preferredWidth: table.columns[index].width
                Layout.maximumWidth: table.columns[index].flexible ? Number.POSITIVE_INFINITY : table.columns[index].width
                topPadding: 8
                bottomPadding: 8
                text: modelData
                size: 10.5
                weight: Font.DemiBold
                tracking: 1
                color: Brand.faint
                wrapMode: Text.Wrap
                maximumLineCount: 2
            }
        }

        Repeater {
            model: table.rows.length * table.header.length

            Item {
                id: cell

                required property int index
                readonly property int column: index % table.header.length

                objectName: "cell"
                Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                Layout.fillWidth: table.columns[column].flexible
                Layout.minimumWidth: table.columns[column].width
                Layout.preferredWidth: table.columns[column].width
                Layout.maximumWidth: table.columns[column].flexible ? Number.POSITIVE_INFINITY
                                                                      : table.columns[column].width
                implicitHeight: cellText.implicitHeight + 16

                Rectangle {
                    width: parent.width
                    height: 1
                    color: Brand.line
                }
                MarkdownText {
                    id: cellText
                    y: 8
                    width: parent.width
                    text: table.rows[Math.floor(cell.index / table.header.length)][cell.column]
                    size: 13.5
                    color: cell.column === 0 ? Brand.gold : Brand.text
                    onLinkActivated: link => table.linkActivated(link)
                }
            }
        }
    }
}
