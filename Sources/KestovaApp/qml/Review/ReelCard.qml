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
        property string symbol
        property string tint: "muted" // its colour's name in the palette
        property string help
        // When the help shows: while hovered, unless the owner says otherwise.
        property bool tipShown: hovered
        // Whether the text shows beside the symbol; without it the help
        // (its tip and its accessible name) still says what it does.
        property bool labelled: true
        // Its width with the text, whether or not the text shows.
        readonly property real labelledWidth: leftPadding + rightPadding + (symbol !== "" ? 11 : 0)
                                              + (text !== "" ? (symbol !== "" ? 4 : 0) + labelMetrics.advanceWidth : 0)
        implicitHeight: 22
        leftPadding: 8
        rightPadding: 8
        topPadding: 0
        bottomPadding: 0
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: help
        Keys.onReturnPressed: capsule.clicked()
        Keys.onEnterPressed: capsule.clicked()
        BrandToolTip {
            shown: capsule.tipShown
            text: capsule.help
        }
        contentItem: Row {
            spacing: 4
            Image {
                anchors.verticalCenter: parent.verticalCenter
                visible: capsule.symbol !== ""
                source: visible ? "image://symbol/" + capsule.symbol + "/" + capsule.tint : ""
                sourceSize: Qt.size(11, 11)
            }
            BrandText {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                visible: capsule.text !== "" && (capsule.labelled || capsule.symbol === "")
                text: capsule.text
                size: 10.5
                weight: Font.Medium
                color: Brand[capsule.tint]
            }
            TextMetrics {
                id: labelMetrics
                font: label.font
                text: capsule.text
            }
        }
        background: Rectangle {
            radius: height / 2
            color: "transparent"
            border.width: 1
            border.color: Brand.line2

            FocusRing {
                shown: capsule.visualFocus
                controlRadius: capsule.height / 2
            }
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
                    Image {
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: 1
                        source: "image://symbol/play.fill/goldInk"
                        sourceSize: Qt.size(15, 15)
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
                    BrandText {
                        id: lengthText
                        objectName: "length"
                        anchors.centerIn: parent
                        text: root.card.length
                        size: 11
                        weight: Font.DemiBold
                        color: Brand.text
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: "transparent"
                    border.width: 1
                    border.color: poster.hovered ? Brand.faint : Brand.line
                }
                FocusRing {
                    shown: poster.visualFocus
                    controlRadius: 12
                }
            }
        }

        BrandText {
            text: "REEL"
            size: 10
            weight: Font.DemiBold
            tracking: 0.6
            color: Brand.gold2
        }

        BrandText {
            objectName: "title"
            width: root.width
            text: root.card.title
            wrapMode: Text.Wrap
            maximumLineCount: 2
            size: 13
            weight: Font.Bold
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

        BrandText {
            objectName: "rerenderNote"
            visible: text !== ""
            width: root.width
            text: root.card.rerenderNote
            wrapMode: Text.Wrap
            size: 11
            weight: Font.Medium
            color: Brand.muted
            HoverHandler {
                id: noteHover
            }
            BrandToolTip {
                shown: noteHover.hovered
                text: root.card.rerenderNoteHelp
            }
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
                            id: quietReviewButton
                            objectName: "review-" + modelData.action
                            compact: true
                            text: modelData.text
                            BrandToolTip {
                                shown: quietReviewButton.hovered
                                text: modelData.help
                            }
                            Accessible.description: modelData.help
                            onClicked: root.grid.review(root.row, modelData.action)
                        }
                    }
                }
            }
        }

        // The small actions: with their texts where the card has the room,
        // otherwise as symbols, so that the row never runs past the card.
        Row {
            id: actions
            objectName: "actionsRow"
            spacing: 4

            readonly property bool labelled: filesButton.labelledWidth
                                             + (captionButton.visible ? captionButton.labelledWidth + spacing : 0)
                                             + spacing + rerenderButton.labelledWidth
                                             + (lookArrow.visible ? lookArrow.labelledWidth : 0) <= root.width

            Capsule {
                id: filesButton
                objectName: "files"
                labelled: actions.labelled
                text: "Files"
                symbol: "folder"
                help: "Show in File Manager"
                onClicked: FileManager.reveal([root.card.path])
            }

            Capsule {
                id: captionButton
                objectName: "caption"
                labelled: actions.labelled
                visible: root.card.hasCaption
                text: root.card.copied ? "Copied" : "Caption"
                symbol: root.card.copied ? "checkmark" : "text.quote"
                tint: root.card.copied ? "gold" : "muted"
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
                    labelled: actions.labelled
                    enabled: root.card.rerenderEnabled
                    text: "Re-render"
                    symbol: "arrow.triangle.2.circlepath"
                    help: root.card.rerenderHelp
                    onClicked: root.grid.rerender(root.row)
                    // A disabled button shows no tip: its reason is the
                    // help, so hovering the capsule still tells it.
                    HoverHandler {
                        id: blockedHover
                        enabled: !root.card.rerenderEnabled
                    }
                    tipShown: hovered || blockedHover.hovered
                }

                Capsule {
                    id: lookArrow
                    objectName: "lookArrow"
                    visible: root.grid.pool.length >= 2
                    enabled: root.card.rerenderEnabled
                    symbol: "chevron.down"
                    help: "Re-render in look"
                    onClicked: lookMenu.popup(lookArrow, 0, lookArrow.height)
                }
            }
        }
    }

    BrandMenu {
        id: lookMenu
        objectName: "lookMenu"
        // The section's heading: a label, passed over by the arrow keys.
        BrandText {
            objectName: "lookHeading"
            leftPadding: 24
            topPadding: 4
            bottomPadding: 4
            text: "Re-render in look"
            size: 11
            weight: Font.DemiBold
            tracking: 0.4
            color: Brand.faint
        }
        Instantiator {
            model: root.grid.pool
            delegate: Action {
                required property var modelData
                text: modelData.name
                // The mark follows the look on file (the binding outlives the
                // toggle a click makes).
                checkable: true
                checked: modelData.id === root.card.currentLook
                onTriggered: root.grid.rerenderAs(root.row, modelData.id)
            }
            onObjectAdded: (index, object) => lookMenu.insertAction(index + 1, object)
            onObjectRemoved: (index, object) => lookMenu.removeAction(object)
        }
    }

    BrandMenu {
        id: contextMenu
        objectName: "contextMenu"
        Action {
            text: "Play"
            onTriggered: root.grid.play(root.row)
        }
        Action {
            text: "Show in File Manager"
            onTriggered: FileManager.reveal([root.card.path])
        }
        Action {
            text: "Open in Default Player"
            onTriggered: FileManager.open(root.card.path)
        }
        // After the three above, only while the reel has a caption.
        Instantiator {
            model: root.card.hasCaption ? 1 : 0
            delegate: Action {
                text: "Copy caption"
                onTriggered: root.grid.copyCaption(root.row)
            }
            onObjectAdded: (index, object) => contextMenu.insertAction(3, object)
            onObjectRemoved: (index, object) => contextMenu.removeAction(object)
        }
        BrandMenuSeparator {}
        Action {
            objectName: "menuApprove"
            text: "Approve"
            enabled: root.card.canApprove
            onTriggered: root.grid.approve(root.row)
        }
        Action {
            objectName: "menuReject"
            text: "Reject"
            enabled: root.card.canReject
            onTriggered: root.grid.reject(root.row)
        }
        Action {
            text: "Schedule at the next good slot"
            onTriggered: root.grid.schedule(root.row)
        }
        BrandMenuSeparator {}
        Action {
            text: "Re-render with current settings"
            enabled: root.card.rerenderEnabled
            onTriggered: root.grid.rerender(root.row)
        }
    }
}
