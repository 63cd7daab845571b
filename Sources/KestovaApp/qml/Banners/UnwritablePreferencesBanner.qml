import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The card that names the preferences folder that can't be written, says
// that choices hold only until the program quits, and gives the command
// that mends it, to copy; its close button puts it away for the session.
// Laid out by anchors and a column, not nested layouts: its height follows
// the wrapping of its sentences at once, where a layout that holds it
// (the wizard's column) would keep a height measured before they wrapped
// and let "Copy command" cross its border.
Rectangle {
    id: card

    required property UnwritablePreferencesBannerModel banner

    implicitHeight: Math.max(symbol.height, texts.implicitHeight, dismiss.height) + 28
    radius: 10
    color: Brand.tint(Brand.red, 0.08)
    border.width: 1
    border.color: Brand.tint(Brand.red, 0.3)

    Accessible.role: Accessible.AlertMessage
    Accessible.name: card.banner.title

    Item {
        id: symbol

        x: 14
        y: 14
        width: 22
        height: 22

        Image {
            objectName: "symbol"
            anchors.centerIn: parent
            source: "image://symbol/exclamationmark.triangle/red"
            sourceSize: Qt.size(18, 18)
            Accessible.ignored: true
        }
    }

    Column {
        id: texts

        anchors.left: symbol.right
        anchors.leftMargin: 12
        anchors.right: dismiss.left
        anchors.rightMargin: 12
        y: 14
        spacing: 4

        Text {
            objectName: "title"
            width: texts.width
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
            width: texts.width
            text: card.banner.sentence
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Brand.text
            font.family: BrandFonts.sansFamily
            font.pixelSize: 14
        }
        Text {
            objectName: "fix"
            width: texts.width
            text: card.banner.fix
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Brand.muted
            font.family: BrandFonts.sansFamily
            font.pixelSize: 13
        }
        Item {
            width: texts.width
            height: Math.max(command.height, copyCommand.height)
            visible: card.banner.command !== ""

            // Selectable, so the command can be copied by hand too.
            TextEdit {
                id: command

                objectName: "command"
                anchors.left: parent.left
                anchors.right: copyCommand.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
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
                id: copyCommand

                objectName: "copyCommand"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "Copy command"
                compact: true
                onClicked: card.banner.copyCommand()
            }
        }
    }

    Button {
        id: dismiss

        objectName: "dismiss"
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 14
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
        onClicked: card.banner.dismiss()
    }
}
