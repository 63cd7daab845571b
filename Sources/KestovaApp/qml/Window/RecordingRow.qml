import QtQuick
import Kestova

// One recording of the rail: its still, title (with a spinner while work
// runs on it), length and size, what automatic discovery says, and its
// status pill, under the facts when they don't fit beside them. While the
// list has the keyboard focus its current row is ringed.
Rectangle {
    id: row

    property string title
    property string facts
    property string thumbnail
    property bool selected: false
    property bool running: false
    property string pillLabel
    property string pillTint: "faint"
    property bool pillDot: false
    property bool discovering: false
    property string ready
    property bool focused: false

    implicitHeight: content.implicitHeight + 16
    radius: 10
    color: selected ? Brand.goldSoft : "transparent"
    Accessible.role: Accessible.ListItem
    Accessible.selected: selected

    // Inside the row: the first and last rows touch the list's clipped edges.
    FocusRing {
        shown: row.focused
        controlRadius: row.radius
        offset: 0
    }

    Row {
        id: content
        x: 10
        y: 8
        width: row.width - 20
        spacing: 12

        Item {
            objectName: "thumbnail"
            width: 64
            height: 36
            anchors.verticalCenter: parent.verticalCenter

            Rectangle {
                anchors.fill: parent
                radius: 6
                color: Brand.bg
            }
            Image {
                objectName: "placeholder"
                anchors.centerIn: parent
                visible: row.thumbnail === ""
                width: 15
                height: 15
                source: visible ? "image://symbol/video/faint" : ""
                sourceSize: Qt.size(15, 15)
            }
            Image {
                objectName: "still"
                anchors.fill: parent
                visible: row.thumbnail !== ""
                source: row.thumbnail
                sourceSize: Qt.size(64, 36)
                fillMode: Image.Stretch
            }
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: "transparent"
                border.width: 1
                border.color: Brand.line
            }
        }

        Column {
            width: content.width - 64 - content.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Row {
                width: parent.width
                spacing: 6

                BrandText {
                    objectName: "title"
                    width: Math.min(implicitWidth, parent.width - (row.running ? 18 : 0))
                    text: row.title
                    size: 14
                    weight: Font.Medium
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                // Made only while work runs: most rows never need one.
                Loader {
                    active: row.running
                    visible: active
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: "Working"
                    sourceComponent: Item {
                        Spinner {
                            objectName: "spinner"
                            anchors.centerIn: parent
                            scale: 0.6
                        }
                    }
                }
            }

            // Length and size stay whole: where they don't fit beside the
            // discovery note and the pill, those go to a line of their own.
            Item {
                id: factsLine

                readonly property bool stacked: factsText.implicitWidth + 4 + trailing.implicitWidth > width

                objectName: "factsLine"
                width: parent.width
                height: stacked ? factsText.implicitHeight + 4 + trailing.implicitHeight
                                : Math.max(factsText.implicitHeight, trailing.implicitHeight)

                BrandText {
                    id: factsText
                    objectName: "facts"
                    anchors.left: parent.left
                    y: factsLine.stacked ? 0 : (parent.height - height) / 2
                    width: factsLine.stacked ? parent.width : parent.width - trailing.width - 4
                    text: row.facts
                    size: 12
                    color: row.selected ? Brand.gold : Brand.faint
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }

                Row {
                    id: trailing
                    anchors.right: parent.right
                    y: factsLine.stacked ? factsText.implicitHeight + 4 : (parent.height - height) / 2
                    spacing: 8

                    // Each made only while it shows.
                    Loader {
                        active: row.discovering
                        visible: active
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: BrandText {
                            objectName: "discovering"
                            text: "Discovering content…"
                            size: 11
                            color: Brand.gold
                        }
                    }
                    Loader {
                        active: !row.discovering && row.ready !== ""
                        visible: active
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: Rectangle {
                            objectName: "ready"
                            width: readyText.implicitWidth + 12
                            height: readyText.implicitHeight + 4
                            radius: height / 2
                            color: Brand.goldSoft

                            BrandText {
                                id: readyText
                                anchors.centerIn: parent
                                text: row.ready
                                size: 11
                                weight: Font.Medium
                                color: Brand.gold
                            }
                        }
                    }
                    StatusPill {
                        id: pill
                        objectName: "pill"
                        anchors.verticalCenter: parent.verticalCenter
                        label: row.pillLabel
                        tint: Brand[row.pillTint] ?? Brand.faint
                        dot: row.pillDot
                    }
                }
            }
        }
    }
}
