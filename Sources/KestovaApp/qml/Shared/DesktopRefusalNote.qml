import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// What the window says when an action the user started can't be seen to
// happen: the desktop refused to open or show a file (FileManager.refused),
// with the place and "Copy path" to take it into a terminal or another
// program, or a publish run's report. It stands over the window's content
// and its sheets, near the bottom, until closed or replaced by the next
// one. A window places one over its content (its `parent`) and offers it
// every such answer; it answers only while its window is the active one,
// or, for the main window, while no window of the program is.
Popup {
    id: note

    // The main window also takes refusals that come while the program is
    // not in front (a file manager's answer arrives late).
    property bool takesInactive: false

    // The place the sentence names; empty when it names none.
    property string path

    function offer(message, place) {
        const inFront = parent !== null && parent.Window.active;
        if (!inFront && !(takesInactive && Qt.application.state !== Qt.ApplicationActive))
            return;
        sentence.text = message;
        path = place;
        open();
    }

    objectName: "desktopRefusal"
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height - 24 : 0
    width: parent ? Math.min(560, parent.width - 48) : 560
    // Never taller than fits above its place. Its first layout, made as the
    // menu that chose the action closes, can wrap the sentence into a
    // narrow column: the popup's own placing then shortened it, which moved
    // its place (bound to its height) and placed it again, on every frame,
    // and the window stopped answering.
    height: parent ? Math.min(implicitHeight, Math.max(0, parent.height - 48)) : implicitHeight
    padding: 16
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    // The keys come with the note, on its "OK" (Return or Space closes
    // it), ringed as the keyboard's stops are, at every opening: "OK" gives
    // them up as the note closes, else it would get them back unringed.
    onOpened: okButton.forceActiveFocus(Qt.TabFocusReason)
    onClosed: okButton.focus = false

    background: Rectangle {
        radius: 12
        color: Brand.card
        border.width: 1
        border.color: Brand.line2
    }

    contentItem: RowLayout {
        spacing: 12

        Image {
            Layout.alignment: Qt.AlignTop
            source: "image://symbol/exclamationmark.triangle.fill/gold2"
            sourceSize: Qt.size(16, 16)
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            BrandText {
                id: sentence
                objectName: "sentence"
                Layout.fillWidth: true
                size: 13
                weight: Font.Medium
                wrapMode: Text.Wrap
            }
            // The place, in one text so that nothing comes between its
            // folders, broken only after a "/" (a name's spaces hold), so a
            // file's name is read in one piece unless it is longer than the
            // line; "Copy path" gives it whole.
            BrandText {
                objectName: "path"
                Layout.fillWidth: true
                visible: note.path !== ""
                text: note.path.replace(/ /g, "\u00a0").replace(/\//g, "/\u200b")
                size: 12
                color: Brand.muted
                wrapMode: Text.Wrap
            }
        }

        // The buttons keep their words whole; the texts beside them wrap.
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.minimumWidth: implicitWidth
            spacing: 6

            QuietButton {
                objectName: "copyPath"
                Layout.fillWidth: true
                visible: note.path !== ""
                text: "Copy path"
                compact: true
                onClicked: FileManager.copyPath(note.path)
            }
            QuietButton {
                id: okButton
                objectName: "close"
                Layout.fillWidth: true
                text: "OK"
                compact: true
                onClicked: note.close()
            }
        }
    }
}
