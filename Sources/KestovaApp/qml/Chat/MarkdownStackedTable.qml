import QtQuick
import Kestova

// A Markdown table as one card per row, for narrow views and wide tables:
// the title (the row's first two cells) and a labelled line for each other
// cell that is not empty.
Column {
    id: stack

    // {"title", "details": [{"label", "text"}]} per row, texts as rich text.
    required property var cards

    signal linkActivated(string link)

    objectName: "cards"
    spacing: 8

    Repeater {
        model: stack.cards

        Rectangle {
            id: card

            required property var modelData

            objectName: "card"
            width: stack.width
            implicitHeight: lines.implicitHeight + 24
            radius: 10
            color: Brand.bg2
            border.width: 1
            border.color: Brand.line

            Column {
                id: lines

                x: 12
                y: 12
                width: parent.width - 24
                spacing: 6

                MarkdownText {
                    objectName: "cardTitle"
                    width: parent.width
                    text: card.modelData.title
                    size: 14
                    font.weight: Font.DemiBold
                    onLinkActivated: link => stack.linkActivated(link)
                }

                Repeater {
                    model: card.modelData.details

                    Row {
                        id: detail

                        required property var modelData

                        spacing: 6

                        BrandText {
                            id: label
                            objectName: "detailLabel"
                            text: detail.modelData.label
                            size: 10.5
                            weight: Font.DemiBold
                            tracking: 1
                            color: Brand.faint
                            y: value.positionToRectangle(0).y + value.positionToRectangle(0).height - height
                        }
                        MarkdownText {
                            id: value
                            objectName: "detailText"
                            width: lines.width - label.width - 6
                            text: detail.modelData.text
                            size: 13.5
                            color: Brand.muted
                            onLinkActivated: link => stack.linkActivated(link)
                        }
                    }
                }
            }
        }
    }
}
