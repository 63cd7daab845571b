import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The card that names each file of ours that can't be read, what waits for
// it, and where it is, with a way to show it in the file manager.
Rectangle {
    id: card

    required property DamagedFilesBannerModel banner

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
                source: "image://symbol/exclamationmark.triangle/red"
                sourceSize: Qt.size(18, 18)
                Accessible.ignored: true
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 12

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

            Repeater {
                model: card.banner.files

                delegate: RowLayout {
                    id: row

                    required property var modelData
                    required property int index

                    objectName: "file" + index
                    Layout.fillWidth: true
                    spacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3

                        Text {
                            objectName: "sentence"
                            Layout.fillWidth: true
                            text: row.modelData.sentence
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Brand.text
                            font.family: BrandFonts.sansFamily
                            font.pixelSize: 14
                            font.weight: Font.Medium
                        }
                        Text {
                            objectName: "heldBack"
                            Layout.fillWidth: true
                            text: row.modelData.heldBack
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Brand.muted
                            font.family: BrandFonts.sansFamily
                            font.pixelSize: 13
                        }
                        // Selectable, so the place can be copied.
                        TextEdit {
                            objectName: "path"
                            Layout.fillWidth: true
                            text: row.modelData.path
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.WrapAnywhere
                            color: Brand.faint
                            font.family: BrandFonts.sansFamily
                            font.pixelSize: 12
                            selectionColor: Brand.tint(Brand.gold, 0.4)
                            selectedTextColor: Brand.text
                        }
                    }

                    QuietButton {
                        objectName: "showFile"
                        Layout.alignment: Qt.AlignTop
                        text: qsTr("Show file")
                        compact: true
                        onClicked: FileManager.reveal([row.modelData.path])
                    }
                }
            }
        }
    }
}
