import QtQuick
import QtQuick.Controls.Basic
import Kestova

// One rendered reel: poster with its length, title, status badge, re-render
// note, review buttons and the small actions, with a context menu on the
// right button, the Menu key or Shift+F10. `card` is the grid row's data.
FocusScope {
    id: root

    required property ReelsGridModel grid
    required property int row
    required property var card

    readonly property bool rejected: card.rejected
    readonly property real posterWidth: rejected ? width * 0.3375 : width
    readonly property real posterHeight: rejected ? width * 0.6 : width * 16 / 9

    width: grid.cardWidth
    implicitHeight: column.implicitHeight
    height: implicitHeight
    opacity: rejected ? 0.5 : 1
    activeFocusOnTab: false

    Accessible.role: Accessible.Grouping
    Accessible.name: card.title

    function openMenu(x, y) {
        contextMenu.popup(root, x, y)
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            root.openMenu(0, root.posterHeight / 2)
            event.accepted = true
        }
    }

    // A small capsule button of the actions row.
    component Capsule: Button {
        id: capsule
        property string glyph
        property color tint: Brand.muted
        property string help
        implicitHeight: 22
        leftPadding: 8
        rightPadding: 8
        topPadding: 0
        bottomPadding: 0
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: help
        ToolTip.visible: hovered && help !== ""
        ToolTip.text: help
        ToolTip.delay: 500
        Keys.onReturnPressed: capsule.clicked()
        Keys.onEnterPressed: capsule.clicked()
        contentItem: Row {
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: capsule.glyph !== ""
                text: capsule.glyph
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: capsule.tint
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: capsule.text
                textFormat: Text.PlainText
                font.family: BrandFonts.sansFamily
                font.pixelSize: 11
                font.weight: Font.Medium
                color: capsule.tint
            }
        }
        background: Rectangle {
            radius: height / 2
            color: "transparent"
            border.width: capsule.visualFocus ? 2 : 1
            border.color: capsule.visualFocus ? Brand.gold : Brand.line2
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => root.openMenu(mouse.x, mouse.y)
    }

    Column {
        id: column
        width: root.width
        spacing: 8

        Button {
            id: poster
            objectName: "poster"
            width: root.posterWidth
            height: root.posterHeight
            padding: 0
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: "Play reel " + root.card.title
            onClicked: root.grid.play(root.row)
            Keys.onReturnPressed: poster.clicked()
            Keys.onEnterPressed: poster.clicked()

            background: Rectangle {
                radius: 12
                color: Brand.bg2
            }
            contentItem: Item {
                Image {
                    objectName: "posterImage"
                    anchors.fill: parent
                    source: root.card.poster
                    sourceSize: Qt.size(Math.round(root.posterWidth), Math.round(root.posterHeight))
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: false
                }

                Rectangle {
                    anchors.centerIn: parent
                    width: 37
                    height: 37
                    radius: width / 2
                    color: Brand.gold
                    opacity: poster.hovered ? 1 : 0.85
                    scale: poster.hovered ? 1.06 : 1
                    Behavior on scale {
                        NumberAnimation {
                            duration: 150
                            easing.type: Easing.OutQuad
                        }
                    }
                    Text {
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: 1
                        text: "▶"
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: Brand.goldInk
                    }
                }

                Rectangle {
                    objectName: "lengthChip"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 8
                    width: lengthText.implicitWidth + 12
                    height: lengthText.implicitHeight + 6
                    radius: height / 2
                    color: Qt.rgba(0, 0, 0, 0.55)
                    Text {
                        id: lengthText
                        objectName: "length"
                        anchors.centerIn: parent
                        text: root.card.length
                        textFormat: Text.PlainText
                        font.family: BrandFonts.sansFamily
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Brand.text
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: "transparent"
                    border.width: poster.visualFocus ? 2 : 1
                    border.color: poster.visualFocus || poster.hovered ? Brand.tint(Brand.gold, 0.6) : Brand.line
                }
            }
        }

        Text {
            text: "REEL"
            textFormat: Text.PlainText
            font.family: BrandFonts.sansFamily
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
            color: Brand.gold2
        }

        Text {
            objectName: "title"
            width: root.width
            text: root.card.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            font.family: BrandFonts.sansFamily
            font.pixelSize: 13
            font.weight: Font.Bold
            color: Brand.text
        }

        ReelStatusBadge {
            objectName: "badge"
            width: root.width
            text: root.card.badgeText
            tint: root.card.badgeTint
            detailKind: root.card.detailKind
            detailText: root.card.detailText
        }

        Text {
            objectName: "rerenderNote"
            visible: text !== ""
            width: root.width
            text: root.card.rerenderNote
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: BrandFonts.sansFamily
            font.pixelSize: 11
            font.weight: Font.Medium
            color: Brand.muted
            HoverHandler {
                id: noteHover
            }
            ToolTip.visible: noteHover.hovered && root.card.rerenderNoteHelp !== ""
            ToolTip.text: root.card.rerenderNoteHelp
        }

        Row {
            objectName: "reviewRow"
            spacing: 6
            visible: root.card.reviewButtons.length > 0
            Repeater {
                model: root.card.reviewButtons
                delegate: Loader {
                    required property var modelData
                    sourceComponent: modelData.gold ? goldReview : quietReview
                    Component {
                        id: goldReview
                        GoldButton {
                            objectName: "review-" + modelData.action
                            compact: true
                            text: modelData.text
                            onClicked: root.grid.review(root.row, modelData.action)
                        }
                    }
                    Component {
                        id: quietReview
                        QuietButton {
                            objectName: "review-" + modelData.action
                            compact: true
                            text: modelData.text
                            ToolTip.visible: hovered && modelData.help !== ""
                            ToolTip.text: modelData.help
                            Accessible.description: modelData.help
                            onClicked: root.grid.review(root.row, modelData.action)
                        }
                    }
                }
            }
        }

        Row {
            objectName: "actionsRow"
            spacing: 4

            Capsule {
                objectName: "files"
                text: "Files"
                glyph: "▤"
                help: "Show in File Manager"
                onClicked: root.grid.reveal(root.row)
            }

            Capsule {
                objectName: "caption"
                visible: root.card.hasCaption
                text: root.card.copied ? "Copied" : "Caption"
                glyph: root.card.copied ? "✓" : "❝"
                tint: root.card.copied ? Brand.gold : Brand.muted
                help: root.card.copied ? "Caption copied" : "Copy caption"
                onClicked: root.grid.copyCaption(root.row)
            }

            Row {
                objectName: "rerenderControl"
                spacing: 0
                opacity: root.card.rerenderEnabled ? 1 : 0.45

                Capsule {
                    id: rerenderButton
                    objectName: "rerender"
                    enabled: root.card.rerenderEnabled
                    text: "Re-render"
                    glyph: "↻"
                    help: root.card.rerenderHelp
                    onClicked: root.grid.rerender(root.row)
                    // A disabled button shows no tip: its reason is the
                    // help, so hovering the capsule still tells it.
                    HoverHandler {
                        id: blockedHover
                        enabled: !root.card.rerenderEnabled
                    }
                    ToolTip.visible: (hovered || blockedHover.hovered) && help !== ""
                }

                Capsule {
                    id: lookArrow
                    objectName: "lookArrow"
                    visible: root.grid.pool.length >= 2
                    enabled: root.card.rerenderEnabled
                    text: "⌄"
                    help: "Re-render in look"
                    onClicked: lookMenu.popup(lookArrow, 0, lookArrow.height)
                }
            }
        }
    }

    Menu {
        id: lookMenu
        objectName: "lookMenu"
        MenuItem {
            text: "Re-render in look"
            enabled: false
        }
        Repeater {
            model: root.grid.pool
            delegate: MenuItem {
                required property var modelData
                text: (modelData.id === root.card.currentLook ? "✓ " : "    ") + modelData.name
                onTriggered: root.grid.rerenderAs(root.row, modelData.id)
            }
        }
    }

    Menu {
        id: contextMenu
        objectName: "contextMenu"
        MenuItem {
            text: "Play"
            onTriggered: root.grid.play(root.row)
        }
        MenuItem {
            text: "Show in File Manager"
            onTriggered: root.grid.reveal(root.row)
        }
        MenuItem {
            text: "Open in Default Player"
            onTriggered: root.grid.open(root.row)
        }
        MenuItem {
            text: "Copy caption"
            visible: root.card.hasCaption
            height: visible ? implicitHeight : 0
            onTriggered: root.grid.copyCaption(root.row)
        }
        MenuSeparator {}
        MenuItem {
            objectName: "menuApprove"
            text: "Approve"
            enabled: root.card.canApprove
            onTriggered: root.grid.approve(root.row)
        }
        MenuItem {
            objectName: "menuReject"
            text: "Reject"
            enabled: root.card.canReject
            onTriggered: root.grid.reject(root.row)
        }
        MenuItem {
            text: "Schedule at the next good slot"
            onTriggered: root.grid.schedule(root.row)
        }
        MenuSeparator {}
        MenuItem {
            text: "Re-render with current settings"
            enabled: root.card.rerenderEnabled
            onTriggered: root.grid.rerender(root.row)
        }
    }
}
