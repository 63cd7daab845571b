import QtQuick
import Kestova

// A Markdown text in the application's dark design: one view per block
// (headings, paragraphs, lists, tables, code, rules), stacked 10 apart, the
// full width it is given. Tables show as a grid or as cards by the width.
Column {
    id: view

    property string text

    spacing: 10

    MarkdownModel {
        id: blocks
        text: view.text
        width: view.width
        linkColor: Brand.gold
        codeBackground: Brand.line
    }

    Repeater {
        model: blocks

        delegate: Item {
            id: block

            required property int index
            required property string kind
            required property int level
            required property string richText
            required property string plainText
            required property var items
            required property var markers
            required property string tableForm
            required property var header
            required property var rows
            required property var columns
            required property var cards

            objectName: "block" + index
            width: view.width
            implicitHeight: loader.item ? loader.item.implicitHeight + loader.y : 0

            Loader {
                id: loader

                // The headings' space above them.
                y: block.kind !== "heading" ? 0 : block.level <= 2 ? 6 : block.level === 3 ? 4 : 2
                width: parent.width
                sourceComponent: block.kind === "heading" ? heading
                               : block.kind === "paragraph" ? paragraph
                               : block.kind === "bullets" || block.kind === "numbered" ? list
                               : block.kind === "table" ? (block.tableForm === "grid" ? grid : cardList)
                               : block.kind === "code" ? code
                               : rule
            }

            Component {
                id: heading

                MarkdownText {
                    objectName: "heading"
                    text: block.richText
                    size: block.level <= 2 ? 22 : block.level === 3 ? 16 : 11
                    font.family: block.level <= 2 ? BrandFonts.serifFamily : BrandFonts.sansFamily
                    font.weight: block.level <= 2 ? Font.Normal : Font.DemiBold
                    font.letterSpacing: block.level <= 2 ? -0.396 : block.level === 3 ? 0 : 1
                    color: block.level <= 3 ? Brand.text : Brand.gold
                    onLinkActivated: link => blocks.openLink(link)
                }
            }

            Component {
                id: paragraph

                MarkdownText {
                    objectName: "paragraph"
                    text: block.richText
                    onLinkActivated: link => blocks.openLink(link)
                }
            }

            Component {
                id: list

                Column {
                    objectName: block.kind
                    leftPadding: 2
                    spacing: 6

                    Repeater {
                        model: block.items

                        Row {
                            id: item

                            required property int index
                            required property string modelData

                            spacing: 8

                            BrandText {
                                objectName: "marker"
                                width: 18
                                horizontalAlignment: Text.AlignRight
                                text: block.markers[item.index]
                                size: block.kind === "numbered" ? 14 : 15
                                weight: Font.DemiBold
                                color: Brand.gold
                                // On the item's first line.
                                y: itemText.positionToRectangle(0).y
                                   + (itemText.positionToRectangle(0).height - height) / 2
                            }
                            MarkdownText {
                                id: itemText
                                objectName: "item"
                                width: block.width - 2 - 18 - 8
                                text: item.modelData
                                onLinkActivated: link => blocks.openLink(link)
                            }
                        }
                    }
                }
            }

            Component {
                id: grid

                MarkdownTable {
                    header: block.header
                    rows: block.rows
                    columns: block.columns
                    onLinkActivated: link => blocks.openLink(link)
                }
            }

            Component {
                id: cardList

                MarkdownStackedTable {
                    cards: block.cards
                    onLinkActivated: link => blocks.openLink(link)
                }
            }

            Component {
                id: code

                Rectangle {
                    objectName: "code"
                    implicitHeight: codeText.implicitHeight + 20
                    radius: 8
                    color: Brand.bg2

                    TextEdit {
                        id: codeText
                        objectName: "codeText"
                        x: 10
                        y: 10
                        width: parent.width - 20
                        text: block.plainText
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        activeFocusOnPress: false
                        wrapMode: TextEdit.Wrap
                        color: Brand.muted
                        selectionColor: Brand.tint(Brand.gold, 0.4)
                        selectedTextColor: Brand.text
                        font.family: "monospace"
                        font.pixelSize: 13
                    }
                }
            }

            Component {
                id: rule

                Item {
                    objectName: "rule"
                    implicitHeight: 5

                    Rectangle {
                        y: 2
                        width: parent.width
                        height: 1
                        color: Brand.line
                    }
                }
            }
        }
    }
}
