import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The scrolling bubbles of a chat: the user's on the right (at most 420
// wide), the assistant's across the row with their Markdown drawn, and the
// working line at the end while an answer is awaited. Bubbles are built
// only near the visible part. It scrolls to the end when the model says so.
Item {
    id: transcript

    required property ChatLinesModel chat
    // Space on all four sides of the bubbles.
    property real inset: 18

    implicitWidth: 480
    implicitHeight: 400

    ListView {
        id: list

        objectName: "lines"
        anchors.fill: parent
        clip: true
        model: transcript.chat
        spacing: 14
        topMargin: transcript.inset
        bottomMargin: transcript.inset
        leftMargin: transcript.inset
        rightMargin: transcript.inset
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        ScrollBar.vertical: ScrollBar {
            policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        delegate: Item {
            id: row

            required property string lineId
            required property bool fromUser
            required property string text
            required property string note
            required property string accessibleName

            objectName: fromUser ? "userBubble" : "assistantBubble"
            width: list.width - list.leftMargin - list.rightMargin
            implicitHeight: fromUser ? userBubble.height : assistantBubble.height
            Accessible.role: Accessible.StaticText
            Accessible.name: accessibleName

            Rectangle {
                id: userBubble

                visible: row.fromUser
                anchors.right: parent.right
                width: Math.min(420, parent.width, userText.implicitWidth + 28)
                height: visible ? userText.height + 18 : 0
                radius: 12
                color: Brand.goldSoft
                border.width: 1
                border.color: Brand.tint(Brand.gold, 0.25)

                TextEdit {
                    id: userText

                    objectName: "userText"
                    x: 14
                    y: 9
                    width: parent.width - 28
                    text: row.fromUser ? row.text : ""
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnPress: false
                    wrapMode: TextEdit.Wrap
                    color: Brand.text
                    selectionColor: Brand.tint(Brand.gold, 0.4)
                    selectedTextColor: Brand.text
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 14
                    font.weight: Font.Medium
                }
            }

            Rectangle {
                id: assistantBubble

                visible: !row.fromUser
                width: parent.width
                height: visible ? content.implicitHeight + 28 : 0
                radius: 14
                color: Brand.card
                border.width: 1
                border.color: Brand.line

                Column {
                    id: content

                    x: 18
                    y: 14
                    width: parent.width - 36
                    spacing: 10

                    BrandText {
                        objectName: "note"
                        visible: text !== ""
                        width: parent.width
                        text: row.note
                        size: 10.5
                        weight: Font.DemiBold
                        tracking: 1
                        color: Brand.gold
                        wrapMode: Text.Wrap
                    }
                    Loader {
                        width: parent.width
                        active: !row.fromUser
                        sourceComponent: MarkdownView {
                            objectName: "markdown"
                            text: row.text
                        }
                    }
                }
            }
        }

        footer: Item {
            objectName: "workingLine"
            width: list.width - list.leftMargin - list.rightMargin
            height: transcript.chat.busy ? working.implicitHeight + (list.count > 0 ? list.spacing : 0) : 0
            visible: transcript.chat.busy

            RunStatusLine {
                id: working
                x: 6
                y: list.count > 0 ? list.spacing : 0
                width: parent.width - 12
                text: transcript.chat.statusText
                elapsed: transcript.chat.elapsed
            }
        }

        Connections {
            target: transcript.chat

            // The last bubble, or the working line, with the inset below it
            // (positioning at the end makes the last bubbles, so that their
            // heights are known, but leaves the inset out).
            function onScrollToEnd(toWorkingLine) {
                list.forceLayout();
                list.positionViewAtEnd();
                list.contentY = Math.max(list.originY - list.topMargin,
                                         list.originY + list.contentHeight + list.bottomMargin - list.height);
            }
        }
    }
}
