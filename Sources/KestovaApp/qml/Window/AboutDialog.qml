import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The program's name and version, centred over the main window (its
// `parent`, given by the window).
Dialog {
    objectName: "about"
    anchors.centerIn: parent
    modal: true
    title: App.commands.aboutText
    standardButtons: Dialog.Ok

    Label {
        text: "Kestova Content System " + App.version
        textFormat: Text.PlainText
        color: Brand.text
    }
}
