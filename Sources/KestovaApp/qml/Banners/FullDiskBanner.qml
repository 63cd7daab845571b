import QtQuick
import QtQuick.Layouts
import Kestova

// The card that says the disk is full, in one sentence naming the disk.
Rectangle {
    id: card

    required property FullDiskBannerModel banner

    implicitHeight: content.implicitHeight + 28
    radius: 10
    color: Brand.tint(Brand.red, 0.08)
    border.width: 1
    border.color: Brand.tint(Brand.red, 0.3)

    Accessible.role: Accessible.AlertMessage
    Accessible.name: card.banner.sentence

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
                source: "image://symbol/exclamationmark.triangle/red"
                sourceSize: Qt.size(18, 18)
                Accessible.ignored: true
            }
        }

        Text {
            objectName: "sentence"
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: true
            text: card.banner.sentence
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Brand.text
            font.family: BrandFonts.sansFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
}
