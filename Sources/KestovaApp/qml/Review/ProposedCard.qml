import QtQuick
import QtQuick.Controls.Basic
import Kestova

// One proposed clip of the shortlist: its number and tick, title and pills,
// hook line, description, warnings, a failed render's block, and the
// options (preview on the shared player, template, cold open, caption).
// `card` is the row's data of `proposals`.
FocusScope {
    id: root

    required property ProposedReelsModel proposals
    required property int row
    required property var card

    readonly property string cardState: card.cardState

    implicitHeight: frame.implicitHeight
    height: implicitHeight
    Accessible.role: Accessible.Grouping
    Accessible.name: "Proposed reel " + card.clipId + ": " + card.title

    Rectangle {
        id: frame
        width: root.width
        implicitHeight: layout.implicitHeight + 32
        radius: 14
        color: Brand.card
        border.width: 1
        border.color: root.card.goldBorder ? Brand.tint(Brand.gold, 0.55) : Brand.line

        Row {
            id: layout
            x: 18
            y: 16
            width: parent.width - 36
            spacing: 16

            Column {
                id: numberColumn
                width: Math.max(34, number.implicitWidth)
                spacing: 10

                Text {
                    id: number
                    objectName: "number"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.card.clipId
                    textFormat: Text.PlainText
                    font.family: BrandFonts.serifFamily
                    font.pixelSize: 40
                    color: Brand.gold2
                }

                CheckBox {
                    id: tick
                    objectName: "tick"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: root.card.checkable
                    enabled: !root.proposals.busy
                    checked: root.card.checked
                    padding: 0
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: "Select moment " + root.card.clipId
                    onToggled: root.proposals.setChecked(root.row, checked)
                    Keys.onReturnPressed: toggle(), toggled()
                    indicator: Rectangle {
                        implicitWidth: 18
                        implicitHeight: 18
                        radius: 5
                        color: tick.checked ? Brand.gold : Brand.bg2
                        border.width: 1
                        border.color: tick.checked ? Brand.gold : Brand.line2
                        FocusRing {
                            shown: tick.visualFocus
                            controlRadius: 5
                        }
                        Image {
                            anchors.centerIn: parent
                            visible: tick.checked
                            source: "image://symbol/checkmark/goldInk"
                            sourceSize: Qt.size(12, 12)
                        }
                    }
                }
            }

            Column {
                id: content
                width: layout.width - numberColumn.width - layout.spacing
                spacing: 8

                Row {
                    id: header
                    width: content.width
                    spacing: 8

                    BrandText {
                        objectName: "title"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(40, header.width - pills.width - header.spacing - 8)
                        text: root.card.title
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        size: 16
                        weight: Font.Bold
                        color: Brand.text
                    }

                    Row {
                        id: pills
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8

                        Pill {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Reel"
                            tone: "gold"
                        }
                        Pill {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: root.card.recommended
                            text: "Recommended"
                            tone: "ok"
                        }
                        Pill {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: root.card.tierLength !== ""
                            text: root.card.tierLength
                        }
                        Pill {
                            objectName: "stateChip"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: root.card.stateChip !== ""
                            text: root.card.stateChip
                            dot: true
                            tone: root.cardState === "failed" ? "danger"
                                : root.cardState === "rendered" ? "ok" : "work"
                        }
                        Button {
                            id: trash
                            objectName: "trash"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: root.card.removable
                            width: 24
                            height: 24
                            padding: 0
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: "Remove moment " + root.card.clipId
                            BrandToolTip {
                                shown: trash.hovered
                                text: "Remove this moment"
                            }
                            onClicked: root.proposals.remove(root.row)
                            Keys.onReturnPressed: clicked()
                            contentItem: Item {
                                Image {
                                    anchors.centerIn: parent
                                    source: "image://symbol/trash/faint"
                                    sourceSize: Qt.size(13, 13)
                                }
                            }
                            background: Item {
                                FocusRing {
                                    shown: trash.visualFocus
                                    controlRadius: 6
                                }
                            }
                        }
                    }
                }

                TextEdit {
                    objectName: "hook"
                    visible: root.card.hookLine !== ""
                    width: content.width
                    text: "“" + root.card.hookLine + "”"
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnPress: false
                    wrapMode: TextEdit.Wrap
                    font.family: BrandFonts.serifFamily
                    font.italic: true
                    font.pixelSize: 17
                    color: Brand.text
                    selectionColor: Brand.tint(Brand.gold, 0.4)
                    Accessible.name: "Hook: " + root.card.hookLine
                }

                TextEdit {
                    objectName: "paragraph"
                    visible: root.card.paragraph !== ""
                    width: content.width
                    text: root.card.paragraph
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnPress: false
                    wrapMode: TextEdit.Wrap
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 13
                    color: Brand.muted
                    selectionColor: Brand.tint(Brand.gold, 0.4)
                }

                Repeater {
                    model: root.card.flags
                    delegate: WarningBox {
                        required property string modelData
                        width: content.width
                        text: modelData
                    }
                }

                WarningBox {
                    objectName: "failure"
                    visible: root.cardState === "failed"
                    width: content.width
                    text: root.card.failure
                }

                Row {
                    visible: root.cardState === "failed"
                    spacing: 12
                    QuietButton {
                        objectName: "tryAgain"
                        anchors.verticalCenter: parent.verticalCenter
                        compact: true
                        enabled: !root.proposals.busy
                        text: "Try again"
                        onClicked: root.proposals.retry(root.row)
                    }
                    LinkButton {
                        objectName: "dismissFailure"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Dismiss"
                        onClicked: root.proposals.clearFailure(root.row)
                    }
                }

                Item {
                    width: content.width
                    height: 5
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Brand.line
                    }
                }

                Button {
                    id: disclosure
                    objectName: "disclosure"
                    width: content.width
                    padding: 0
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: root.card.optionsOpen ? "Hide options" : "Show options"
                    onClicked: root.proposals.setOptionsOpen(root.row, !root.card.optionsOpen)
                    Keys.onReturnPressed: clicked()
                    background: Item {
                        FocusRing {
                            shown: disclosure.visualFocus
                            controlRadius: 4
                        }
                    }
                    contentItem: Row {
                        spacing: 6
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            source: "image://symbol/chevron.right/faint"
                            sourceSize: Qt.size(10, 10)
                            rotation: root.card.optionsOpen ? 90 : 0
                            Behavior on rotation {
                                NumberAnimation {
                                    duration: 180
                                    easing.type: Easing.OutQuad
                                }
                            }
                        }
                        BrandText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Options"
                            size: 13
                            weight: Font.Medium
                            color: Brand.faint
                        }
                        BrandText {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: text !== ""
                            text: root.card.rangeText
                            size: 12
                            color: Brand.faint
                        }
                    }
                }

                Flow {
                    objectName: "options"
                    visible: root.card.optionsOpen
                    width: content.width
                    spacing: 14

                    QuietButton {
                        id: previewButton
                        objectName: "preview"
                        compact: true
                        enabled: root.card.canPreview
                        text: root.card.previewing ? "Stop" : "Preview"
                        BrandToolTip {
                            shown: previewButton.hovered
                            text: "Plays this stretch on the Source call tab"
                        }
                        onClicked: root.proposals.togglePreview(root.row)
                    }

                    Row {
                        spacing: 6
                        height: templateChip.height
                        BrandText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Template"
                            size: 12
                            color: Brand.faint
                        }
                        Button {
                            id: templateChip
                            objectName: "templateChip"
                            enabled: root.card.templateEnabled
                            focusPolicy: Qt.StrongFocus
                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 5
                            bottomPadding: 5
                            BrandToolTip {
                                shown: templateChip.hovered
                                text: root.card.templateTooltip
                            }
                            Keys.onReturnPressed: clicked()
                            onClicked: templateMenu.popup(templateChip, 0, templateChip.height)
                            contentItem: Row {
                                spacing: 5
                                Image {
                                    anchors.verticalCenter: parent.verticalCenter
                                    source: "image://symbol/rectangle.on.rectangle/"
                                            + (templateChip.enabled ? "gold2" : "faint")
                                    sourceSize: Qt.size(12, 12)
                                }
                                BrandText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.card.templateName
                                    size: 12
                                    weight: Font.DemiBold
                                    color: templateChip.enabled ? Brand.gold2 : Brand.faint
                                }
                            }
                            background: Rectangle {
                                radius: height / 2
                                color: Brand.goldSoft
                                border.width: 1
                                border.color: Brand.line2

                                FocusRing {
                                    shown: templateChip.visualFocus
                                    controlRadius: templateChip.height / 2
                                }
                            }
                        }
                    }

                    BrandToggle {
                        id: coldOpenToggle
                        objectName: "coldOpen"
                        visible: root.card.coldOpenShown
                        enabled: !root.proposals.busy
                        text: "Cold open"
                        font.pixelSize: 13
                        checked: root.card.coldOpenOn
                        BrandToolTip {
                            shown: coldOpenToggle.hovered
                            text: "Start this reel with its hook line, then replay it in context"
                        }
                        onToggled: root.proposals.setColdOpen(root.row, checked)
                    }
                }

                TextEdit {
                    objectName: "captionLine"
                    visible: root.card.optionsOpen && root.card.caption !== ""
                    width: content.width
                    // Markup built by the model, the caption escaped in it.
                    text: root.card.captionMarkup
                    textFormat: TextEdit.RichText
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnPress: false
                    wrapMode: TextEdit.Wrap
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 13
                    color: Brand.muted
                }
            }
        }
    }

    BrandMenu {
        id: templateMenu
        objectName: "templateMenu"
        Instantiator {
            model: root.proposals.pool
            delegate: Action {
                required property var modelData
                text: modelData.name
                onTriggered: root.proposals.chooseTemplate(root.row, modelData.id)
            }
            onObjectAdded: (index, object) => templateMenu.insertAction(index, object)
            onObjectRemoved: (index, object) => templateMenu.removeAction(object)
        }
        BrandMenuSeparator {
            visible: root.card.hasOverride
            height: visible ? implicitHeight : 0
        }
        // Offered only while the clip has a template of the user's choice.
        Instantiator {
            model: root.card.hasOverride ? 1 : 0
            delegate: Action {
                text: "Use the suggested pick"
                onTriggered: root.proposals.useSuggestedTemplate(root.row)
            }
            onObjectAdded: (index, object) => templateMenu.addAction(object)
            onObjectRemoved: (index, object) => templateMenu.removeAction(object)
        }
    }
}
