import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Kestova

// "Add a video": the files to add (dropped on the rail or chosen here), the
// rights box and the adding; `model` decides and does the work. Cancel and
// Escape close it, and so does an adding that got every file in. Return
// from the rights box adds while "Add" may; a focused button takes Return
// as a press of itself. In the chooser the window draws itself, Return and
// "Open" take the highlighted file.
Sheet {
    id: sheet

    property ImportSheetModel model: null
    readonly property bool hasFiles: model !== null && model.files.length > 0

    objectName: "importSheet"
    padding: 24
    contentWidth: 460
    // The keys start at "Choose file…", or at the box once there are files,
    // which shows its ring as if Tab had brought them there.
    function focusFirst() {
        (hasFiles ? consent : choose).forceActiveFocus(Qt.TabFocusReason);
    }
    onOpened: focusFirst()
    onHasFilesChanged: if (opened) focusFirst()

    function addByKey(event) {
        event.accepted = add.enabled;
        if (add.enabled)
            add.clicked();
    }

    // Opens the file dialog (also for the rail's tests and keys).
    function chooseFiles() {
        picker.open();
    }

    Connections {
        target: sheet.model
        function onFinished() {
            sheet.dismiss();
        }
    }

    ColumnLayout {
        width: 460
        spacing: 16

        FileChooserHighlight {
            dialog: picker
        }

        SerifTitle {
            Layout.fillWidth: true
            markup: "Add a video"
            size: 22
        }
        BrandText {
            Layout.fillWidth: true
            text: "Video or audio (mp4, mov, m4a, mp3, wav). It is copied into your recordings and processed like a call: transcribed, then searched for content (reels and posts). Audio files give text and image posts only."
            size: 13
            color: Brand.muted
            wrapMode: Text.Wrap
        }
        QuietButton {
            id: choose
            objectName: "chooseFile"
            visible: !sheet.hasFiles
            text: "Choose file…"
            compact: true
            onClicked: sheet.chooseFiles()
        }
        ColumnLayout {
            objectName: "fileList"
            Layout.fillWidth: true
            visible: sheet.hasFiles
            spacing: 6

            Repeater {
                model: sheet.model ? sheet.model.files : []

                delegate: RowLayout {
                    required property var modelData
                    required property int index

                    objectName: "file" + index
                    Layout.fillWidth: true
                    spacing: 8

                    Image {
                        source: "image://symbol/" + (modelData.audio ? "waveform" : "film") + "/faint"
                        sourceSize: Qt.size(13, 13)
                    }
                    BrandText {
                        objectName: "name"
                        Layout.fillWidth: true
                        text: modelData.name
                        size: 13
                        elide: Text.ElideMiddle
                    }
                }
            }
        }
        BrandToggle {
            id: consent
            objectName: "consent"
            Layout.fillWidth: true
            text: "I have the rights to use this recording and the consent of everyone in it."
            font.pixelSize: 13
            checked: sheet.model !== null && sheet.model.consent
            onToggled: if (sheet.model) sheet.model.consent = checked
            // Before the box's own keys: under some desktop themes (GTK's)
            // a checkbox takes Return for itself without ticking.
            Keys.onReturnPressed: event => sheet.addByKey(event)
            Keys.onEnterPressed: event => sheet.addByKey(event)
        }
        BrandText {
            objectName: "error"
            Layout.fillWidth: true
            visible: text !== ""
            text: sheet.model ? sheet.model.error : ""
            size: 12
            color: Brand.red
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Item {
                Layout.fillWidth: true
            }
            QuietButton {
                objectName: "cancel"
                text: "Cancel"
                compact: true
                onClicked: sheet.dismiss()
            }
            QuietButton {
                id: add
                objectName: "add"
                text: sheet.model ? sheet.model.addTitle : "Add"
                compact: true
                enabled: sheet.model !== null && sheet.model.addEnabled
                onClicked: sheet.model.add()
            }
        }
    }

    FileDialog {
        id: picker
        objectName: "filePicker"
        title: "Choose video or audio"
        fileMode: FileDialog.OpenFiles
        nameFilters: sheet.model ? sheet.model.nameFilters : []
        currentFolder: sheet.model ? sheet.model.startFolder : ""
        onAccepted: if (sheet.model) sheet.model.choose(selectedFiles)
    }
}
