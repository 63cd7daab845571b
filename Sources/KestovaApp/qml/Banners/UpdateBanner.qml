import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The update banner at the top of the main content: the release on offer,
// how its installation goes, and the buttons that drive it. It takes no
// space while it shows nothing.
Item {
    id: root

    required property UpdateBannerModel banner

    implicitHeight: banner.shown ? card.implicitHeight + 32 : 0
    height: implicitHeight
    visible: banner.shown

    Rectangle {
        id: card

        objectName: "card"
        anchors.fill: parent
        anchors.margins: 16
        implicitHeight: row.implicitHeight + 32
        radius: 12
        color: Brand.card
        border.width: 1
        border.color: Brand.tint(Brand.gold, 0.35)

        Accessible.role: Accessible.Grouping
        Accessible.name: root.banner.headline

        RowLayout {
            id: row

            anchors.fill: parent
            anchors.margins: 16
            spacing: 12

            Image {
                objectName: "symbol"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                source: "image://symbol/arrow.down.circle.fill/gold"
                sourceSize: Qt.size(20, 20)
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                spacing: 4

                Text {
                    objectName: "headline"
                    Layout.fillWidth: true
                    text: root.banner.headline
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Brand.text
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }

                Text {
                    objectName: "notes"
                    Layout.fillWidth: true
                    visible: root.banner.notes !== ""
                    text: root.banner.notes
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Brand.muted
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 13
                }

                // The waiting sentence or the failure, as text alone.
                Text {
                    objectName: "statusText"
                    Layout.fillWidth: true
                    visible: root.banner.status === UpdateBannerModel.Waiting
                             || root.banner.status === UpdateBannerModel.Failed
                    text: root.banner.statusText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: root.banner.status === UpdateBannerModel.Failed ? Brand.red : Brand.amber
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 13
                }

                RowLayout {
                    objectName: "progressRow"
                    visible: root.banner.status === UpdateBannerModel.Downloading
                    spacing: 10

                    Rectangle {
                        objectName: "progressBar"
                        Layout.preferredWidth: 180
                        Layout.preferredHeight: 4
                        radius: 2
                        color: Brand.line

                        Rectangle {
                            objectName: "progressFill"
                            width: parent.width * root.banner.fraction
                            height: parent.height
                            radius: 2
                            color: Brand.gold
                        }
                    }
                    Text {
                        text: root.banner.statusText
                        textFormat: Text.PlainText
                        color: Brand.faint
                        font.family: BrandFonts.sansFamily
                        font.pixelSize: 13
                    }
                }

                RowLayout {
                    objectName: "spinnerRow"
                    visible: root.banner.status === UpdateBannerModel.Preparing
                             || root.banner.status === UpdateBannerModel.Relaunching
                    spacing: 8

                    Spinner {
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                    }
                    Text {
                        text: root.banner.statusText
                        textFormat: Text.PlainText
                        color: Brand.faint
                        font.family: BrandFonts.sansFamily
                        font.pixelSize: 13
                    }
                }
            }

            Item {
                Layout.minimumWidth: 12
                Layout.fillHeight: true
            }

            RowLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 8

                QuietButton {
                    objectName: "later"
                    visible: root.banner.showsLater
                    compact: true
                    text: "Later"
                    onClicked: root.banner.later()
                }
                QuietButton {
                    objectName: "cancel"
                    visible: root.banner.showsCancel
                    compact: true
                    text: "Cancel"
                    onClicked: root.banner.cancel()
                }
                GoldButton {
                    objectName: "primary"
                    visible: root.banner.primaryText !== ""
                    compact: true
                    text: root.banner.primaryText
                    onClicked: root.banner.primary()
                }
                Text {
                    objectName: "blocked"
                    Layout.maximumWidth: 300
                    visible: root.banner.blockedText !== ""
                    text: root.banner.blockedText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Brand.muted
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 13
                }
            }
        }
    }
}
