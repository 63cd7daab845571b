import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// What the window says when the desktop refused to open or show a file
// (FileManager.refused): the sentence and the place, selectable so it can
// be copied into a terminal or another program. It stands over the window's
// content and its sheets, near the bottom, until closed or replaced by the
// next refusal. A window places one over its content (its `parent`) and
// offers it every refusal; it answers only while its window is the active
// one, or, for the main window, while no window of the program is.
Popup {
    id: note

    // The main window also takes refusals that come while the program is
    // not in front (a file manager's answer arrives late).
    property bool takesInactive: false

    function offer(message, path) {
        const inFront = parent !== null && parent.Window.active;
        if (!inFront && !(takesInactive && Qt.application.state !== Qt.ApplicationActive))
            return;
        sentence.text = message;
        place.text = path;
        open();
    }

    objectName: "desktopRefusal"
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height - 24 : 0
    width: parent ? Math.min(560, parent.width - 48) : 560
    padding: 16
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape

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
            TextEdit {
                id: place
                objectName: "path"
                Layout.fillWidth: true
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                color: Brand.muted
                font.family: BrandFonts.sansFamily
                font.pixelSize: 12
                selectionColor: Brand.tint(Brand.gold, 0.4)
                selectedTextColor: Brand.text
            }
        }

        QuietButton {
            objectName: "close"
            Layout.alignment: Qt.AlignTop
            text: "OK"
            compact: true
            onClicked: note.close()
        }
    }
}
