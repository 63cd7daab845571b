import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The card that says what went wrong with the AI service, with the two ways
// out: try again (where that can help), or copy the failure's details for
// support; with a close button when it may be dismissed. Each button is
// ringed while it has the keys, and Return presses it as Space does.
Rectangle {
    id: card

    required property AIProblemBannerModel banner
    property bool dismissible: false

    signal dismissed()
    // Try again was pressed by keys (the card goes as the work starts).
    signal retriedByKeys()

    // The keys to Try again, ringed (else to Copy details).
    function takeKeys() {
        (card.banner.canRetry ? tryAgain : copyButton).forceActiveFocus(Qt.TabFocusReason);
    }

    implicitHeight: content.implicitHeight + 28
    radius: 10
    color: Brand.tint(Brand.gold, 0.08)
    border.width: 1
    border.color: Brand.tint(Brand.gold, 0.3)

    Accessible.role: Accessible.Grouping
    Accessible.name: card.banner.title

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        Item {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22

            Image {
                objectName: "symbol"
                anchors.centerIn: parent
                source: card.banner.symbol
                sourceSize: Qt.size(18, 18)
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 8

            Text {
                objectName: "title"
                Layout.fillWidth: true
                text: card.banner.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Brand.text
                font.family: BrandFonts.sansFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }

            Text {
                objectName: "explanation"
                Layout.fillWidth: true
                text: card.banner.explanation
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Brand.muted
                font.family: BrandFonts.sansFamily
                font.pixelSize: 15
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                QuietButton {
                    id: tryAgain

                    objectName: "tryAgain"
                    visible: card.banner.canRetry
                    text: qsTr("Try again")
                    compact: true
                    onClicked: {
                        if (visualFocus)
                            card.retriedByKeys();
                        card.banner.tryAgain();
                    }
                }

                Item {
                    Layout.fillWidth: true
                }

                Button {
                    id: copyButton

                    objectName: "copyDetails"
                    text: qsTr("Copy details")
                    flat: true
                    padding: 2
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 13
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: card.banner.copyDetails()

                    background: Item {
                        FocusRing {
                            shown: copyButton.visualFocus
                            controlRadius: 4
                        }
                    }
                    contentItem: Text {
                        text: copyButton.text
                        textFormat: Text.PlainText
                        font: copyButton.font
                        color: Brand.faint
                    }
                }
            }
        }

        Button {
            id: dismiss

            objectName: "dismiss"
            Layout.alignment: Qt.AlignTop
            visible: card.dismissible
            flat: true
            padding: 0
            implicitWidth: 18
            implicitHeight: 18
            Accessible.name: "Dismiss"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            background: Item {
                FocusRing {
                    shown: dismiss.visualFocus
                    controlRadius: 4
                }
            }
            contentItem: Image {
                source: "image://symbol/xmark/faint"
                sourceSize: Qt.size(12, 12)
                fillMode: Image.Pad
            }
            onClicked: card.dismissed()
        }
    }
}
