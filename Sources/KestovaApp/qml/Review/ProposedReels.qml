import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The clips a search proposed for the call, before rendering: a header with
// the select link, one card per clip still to render (under the heading of
// its idea, with the rows linked to it below, when it has any), the
// shortlist's notes, and the footer with the render state and "Render
// selected". `linkedDelegate` draws a linked row: an item with
// the properties `clipId` and `linkedIndex` gets them set.
FocusScope {
    id: root

    required property ProposedReelsModel model
    property Component linkedDelegate: null

    implicitWidth: 760
    implicitHeight: column.implicitHeight
    Component.onCompleted: model.shown()

    Column {
        id: column
        width: root.width
        spacing: 10

        Item {
            width: root.width
            height: heading.implicitHeight

            Column {
                id: heading
                spacing: 4
                Eyebrow {
                    objectName: "eyebrow"
                    text: root.model.eyebrow
                }
                BrandText {
                    objectName: "subtitle"
                    text: root.model.subtitle
                    size: 13
                    color: Brand.faint
                }
            }

            LinkButton {
                objectName: "selectLink"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: root.model.selectVisible
                enabled: !root.model.busy
                text: root.model.selectLabel
                onClicked: root.model.selectAllOrNone()
            }
        }

        Column {
            objectName: "list"
            width: root.width
            spacing: 12

            Repeater {
                model: root.model
                delegate: Column {
                    id: entry
                    required property int index
                    required property var model
                    width: root.width
                    spacing: 10

                    // The idea the clip and its linked rows share.
                    IdeaHeading {
                        objectName: "heading-" + entry.model.clipId
                        visible: root.linkedDelegate !== null && entry.model.linkedCount > 0
                        width: root.width
                        title: entry.model.title
                        reel: true
                        posts: entry.model.linkedCount
                    }

                    ProposedCard {
                        objectName: "card-" + entry.model.clipId
                        width: root.width
                        proposals: root.model
                        row: entry.index
                        card: entry.model
                    }

                    Repeater {
                        model: root.linkedDelegate ? entry.model.linkedCount : 0
                        delegate: Loader {
                            required property int index
                            objectName: "linked-" + entry.model.clipId + "-" + index
                            x: 24
                            width: root.width - 24
                            sourceComponent: root.linkedDelegate
                            onLoaded: {
                                if ("clipId" in item)
                                    item.clipId = entry.model.clipId
                                if ("linkedIndex" in item)
                                    item.linkedIndex = index
                                item.width = Qt.binding(() => width)
                            }
                        }
                    }
                }
            }
        }

        Note {
            visible: root.model.notes !== ""
            width: root.width
            size: 13.5
            text: root.model.notes
        }

        Item {
            width: root.width
            height: Math.max(statusRow.implicitHeight, renderButton.visible ? renderButton.implicitHeight : 0) + 2

            Row {
                id: statusRow
                objectName: "status"
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 1
                spacing: 8

                Spinner {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.model.statusKind === "rendering"
                }
                StatusLine {
                    objectName: "doneLine"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.model.statusKind === "done"
                    width: implicitWidth
                    symbol: "image://symbol/checkmark.circle.fill/gold"
                    color: Brand.gold
                    text: root.model.statusText
                }
                BrandText {
                    objectName: "statusText"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.model.statusKind === "rendering" || root.model.statusKind === "hint"
                    text: root.model.statusText
                    size: 13
                    color: root.model.statusKind === "rendering" ? Brand.muted : Brand.faint
                }
            }

            GoldButton {
                id: renderButton
                objectName: "renderSelected"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 1
                visible: root.model.renderVisible
                off: !root.model.renderEnabled
                compact: true
                focusPolicy: Qt.StrongFocus
                text: root.model.renderLabel
                BrandToolTip {
                    shown: renderButton.hovered
                    text: root.model.renderTooltip
                }
                onClicked: root.model.renderSelected()
            }
        }
    }
}
