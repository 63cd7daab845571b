import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The right-hand pane of the main window: everything about one recording.
// Its model is made for the selected recording and goes with the pane.
Rectangle {
    id: pane

    required property RecordingDetailModel detail

    color: Brand.bg

    Component.onCompleted: detail.shown()
    Component.onDestruction: detail.hidden()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        DetailHeader {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 40
            Layout.bottomMargin: 16
            detail: pane.detail
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Brand.line
        }
        SegmentedTabs {
            objectName: "tabs"
            Layout.leftMargin: 24
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            Layout.maximumWidth: 360
            items: [
                { tab: "source", label: "Source call" },
                { tab: "reels", label: "Content", badge: pane.detail.contentBadge }
            ]
            selection: pane.detail.tab
            onPicked: tab => pane.detail.pickTab(tab)
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Brand.line
        }

        ScrollView {
            id: scroll
            objectName: "scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            Item {
                width: scroll.availableWidth
                implicitHeight: tabContent.implicitHeight + 48

                Loader {
                    id: tabContent
                    objectName: "tabContent"
                    x: 24
                    y: 24
                    width: parent.width - 48
                    sourceComponent: pane.detail.tab === "reels" ? contentTab : sourceTab
                }
            }
        }
    }

    // A clip preview started in "Content" moves to "Source call" with a
    // short ease-out.
    Connections {
        target: pane.detail
        function onPreviewSwitched() {
            previewFade.restart();
        }
    }
    NumberAnimation {
        id: previewFade
        target: tabContent
        property: "opacity"
        from: 0
        to: 1
        duration: 200
        easing.type: Easing.OutQuad
    }

    Component {
        id: contentTab

        ContentTab {
            detail: pane.detail
        }
    }

    Component {
        id: sourceTab

        SourceCallSection {
            detail: pane.detail
        }
    }

    // The re-discover confirmation.
    Popup {
        id: confirm
        objectName: "confirmReprocess"
        x: (pane.width - width) / 2
        y: Math.max(0, (pane.height - height) / 3)
        width: 440
        modal: true
        padding: 24
        visible: pane.detail.confirmReprocess
        closePolicy: Popup.CloseOnEscape
        onClosed: pane.detail.cancelRediscover()
        background: Rectangle {
            radius: 16
            color: Brand.card
            border.width: 1
            border.color: Brand.line
        }

        contentItem: ColumnLayout {
            spacing: 14

            Text {
                Layout.fillWidth: true
                text: "Rediscover content with current settings?"
                textFormat: Text.PlainText
                font.family: BrandFonts.sansFamily
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Brand.text
                wrapMode: Text.Wrap
            }
            Note {
                Layout.fillWidth: true
                size: 14
                text: "Kestova re-analyses this call with your current rules and proposes new reels and posts. Reels you've already rendered stay until you replace them."
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 10

                QuietButton {
                    objectName: "cancel"
                    compact: true
                    text: "Cancel"
                    onClicked: pane.detail.cancelRediscover()
                }
                GoldButton {
                    objectName: "confirm"
                    compact: true
                    text: "Rediscover"
                    onClicked: pane.detail.rediscover()
                }
            }
        }
    }
}
