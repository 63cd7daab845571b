import QtQuick
import QtQuick.Layouts
import Kestova

// The card that names the preferences folder that can't be written, says
// that choices hold only until the program quits, and gives the command
// that mends it, to copy.
Rectangle {
    id: card

    required property UnwritablePreferencesBannerModel banner

    implicitHeight: content.implicitHeight + 28
    radius: 10
    color: Brand.tint(Brand.red, 0.08)
    border.width: 1
    border.color: Brand.tint(Brand.red, 0.3)

    Accessible.role: Accessible.AlertMessage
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
                source: "image://symbol/exclamationmark.triangle/" + Brand.red
                sourceSize: Qt.size(18, 18)
                Accessible.ignored: true
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 4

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
                objectName: "sentence"
                Layout.fillWidth: true
                text: card.banner.sentence
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Brand.text
                font.family: BrandFonts.sansFamily
                font.pixelSize: 14
            }
            Text {
                objectName: "fix"
                Layout.fillWidth: true
                text: card.banner.fix
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Brand.muted
                font.family: BrandFonts.sansFamily
                font.pixelSize: 13
            }
            RowLayout {
                Layout.fillWidth: true
                visible: card.banner.command !== ""
                spacing: 12

                // Selectable, so the command can be copied by hand too.
                TextEdit {
                    objectName: "command"
                    Layout.fillWidth: true
                    text: card.banner.command
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    color: Brand.text
                    font.family: "monospace"
                    font.pixelSize: 12
                    selectionColor: Brand.tint(Brand.gold, 0.4)
                    selectedTextColor: Brand.text
                }
                QuietButton {
                    objectName: "copyCommand"
                    Layout.alignment: Qt.AlignVCenter
                    text: "Copy command"
                    compact: true
                    onClicked: card.banner.copyCommand()
                }
            }
        }
    }
}
