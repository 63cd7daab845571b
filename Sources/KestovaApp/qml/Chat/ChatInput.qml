import QtQuick
import QtQuick.Layouts
import Kestova

// The message field of a chat and its send button. The field grows from
// one to five lines; Return and Ctrl+Return send, Shift+Return breaks the
// line. While `busy` nothing is sent (the field stays editable, its text
// stays). `send` gets each message as typed; the field then empties.
RowLayout {
    id: input

    property string placeholder
    property bool busy: false
    readonly property ChatInputModel model: draft

    signal send(string text)

    spacing: 10

    ChatInputModel {
        id: draft
        busy: input.busy
        onSend: text => input.send(text)
    }

    BrandTextArea {
        id: field

        objectName: "field"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        placeholderText: input.placeholder
        accessibleName: "Message"
        minimumLines: 1
        maximumLines: 5
        text: draft.draft
        onTextChanged: draft.draft = text
        Component.onCompleted: draft.watchKeys(textArea)
    }

    GoldButton {
        id: sendButton

        objectName: "send"
        Layout.alignment: Qt.AlignVCenter
        compact: true
        enabled: !input.busy
        implicitWidth: implicitHeight
        focusPolicy: Qt.NoFocus
        Accessible.name: "Send"
        onClicked: draft.submit()

        contentItem: Item {
            implicitWidth: 20
            implicitHeight: 20

            Image {
                anchors.centerIn: parent
                sourceSize: Qt.size(13, 13)
                source: "image://symbol/arrow.up/goldInk"
            }
        }
    }
}
