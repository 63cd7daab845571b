import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The template editor sheet: the look's name, its live preview (the hook box
// can be dragged) and every control of the working copy. Save (Return) and
// Delete go through the screen's library and close the sheet unless it
// reports a failure; Cancel (Escape) closes it and drops the copy. Its
// frame is 900 × 700 where the window has room; in a smaller window it takes
// what the sheet is given: the preview shrinks at its 9:16 aspect and the
// controls column scrolls.
Sheet {
    id: sheet

    property TemplateEditorModel editor

    function save() {
        if (editor && editor.save())
            sheet.dismiss();
    }

    objectName: "templateEditor"
    underAnother: confirm.opened
    // Save is what Return presses anywhere in the sheet: it shows it.
    firstFocus: saveButton
    padding: 0
    contentWidth: 900
    contentHeight: 700

    ColumnLayout {
        id: content

        width: sheet.availableWidth
        height: sheet.availableHeight
        spacing: 16
        focus: true
        Keys.onReturnPressed: sheet.save()
        Keys.onEnterPressed: sheet.save()

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 24
            spacing: 10

            BrandField {
                objectName: "nameField"
                Layout.preferredWidth: 280
                placeholderText: "Name"
                Accessible.name: "Name"
                text: sheet.editor ? sheet.editor.name : ""
                onTextEdited: sheet.editor.name = text
            }
            Item {
                Layout.fillWidth: true
            }
            QuietButton {
                objectName: "deleteButton"
                compact: true
                visible: sheet.editor !== null && sheet.editor.isSaved
                text: "Delete"
                onClicked: confirm.shown = true
            }
            QuietButton {
                objectName: "cancelButton"
                compact: true
                text: "Cancel"
                onClicked: sheet.dismiss()
            }
            GoldButton {
                id: saveButton

                objectName: "saveButton"
                compact: true
                text: "Save"
                onClicked: sheet.save()
            }
        }

        StatusLine {
            objectName: "saveError"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            visible: sheet.editor !== null && sheet.editor.saveError !== ""
            symbol: "image://symbol/exclamationmark.triangle.fill/gold2"
            color: Brand.gold2
            text: sheet.editor ? sheet.editor.saveError : ""
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 24
            Layout.bottomMargin: 24
            spacing: 24

            // The preview and its hint, centred in a column 300 wide: the
            // preview is as wide as the height left above the hint allows.
            Item {
                id: previewColumn

                Layout.preferredWidth: 300
                Layout.fillHeight: true

                TemplatePreview {
                    id: preview
                    objectName: "preview"
                    x: (previewColumn.width - width) / 2
                    width: Math.max(0, Math.min(300, (previewColumn.height - hint.height - 8) * 9 / 16))
                    height: width * 16 / 9
                    look: sheet.editor ? sheet.editor.look : undefined
                    brand: sheet.editor ? sheet.editor.brand : undefined
                    editMark: true
                    Accessible.role: Accessible.Graphic
                    Accessible.name: accessibleName

                    // A drag that starts on the hook box moves it, once past
                    // 10 points; the editor keeps the offset from the pointer
                    // and the frame's limits. The area sits on the still
                    // frame, not on the moving box, and keeps the drag from
                    // the scrolling screen the sheet lies in.
                    MouseArea {
                        objectName: "hookDrag"

                        property point pressPoint
                        property bool dragging: false

                        anchors.fill: parent
                        preventStealing: true
                        onPressed: mouse => {
                            const box = preview.hookRect;
                            pressPoint = Qt.point(mouse.x, mouse.y);
                            dragging = false;
                            // Only a press on the box starts a drag.
                            mouse.accepted = mouse.x >= box.x && mouse.x <= box.x + box.width && mouse.y >= box.y
                                && mouse.y <= box.y + box.height;
                        }
                        onPositionChanged: mouse => {
                            if (!dragging)
                                dragging = Math.hypot(mouse.x - pressPoint.x, mouse.y - pressPoint.y) >= 10;
                            if (dragging && sheet.editor)
                                sheet.editor.dragHook(pressPoint, Qt.point(mouse.x, mouse.y), preview.width);
                        }
                        onReleased: finish()
                        onCanceled: finish()

                        function finish() {
                            dragging = false;
                            if (sheet.editor)
                                sheet.editor.endDrag();
                        }
                    }
                    Item {
                        objectName: "hookHandle"
                        x: preview.hookRect.x
                        y: preview.hookRect.y
                        width: preview.hookRect.width
                        height: preview.hookRect.height

                        HoverHandler {
                            cursorShape: Qt.OpenHandCursor
                        }
                    }
                }
                Note {
                    id: hint
                    objectName: "hint"
                    y: preview.height + 8
                    width: previewColumn.width
                    size: 12
                    horizontalAlignment: Text.AlignHCenter
                    text: sheet.editor ? sheet.editor.hint : ""
                }
            }

            ScrollView {
                id: controls
                objectName: "controls"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                ScrollBar.vertical.policy: ScrollBar.AlwaysOn

                Column {
                    width: controls.availableWidth - 16
                    spacing: 14

                    TemplateEditorCard {
                        width: parent.width
                        rows: sheet.editor ? sheet.editor.hookRows : null
                    }
                    TemplateEditorCard {
                        width: parent.width
                        rows: sheet.editor ? sheet.editor.captionRows : null
                    }
                    TemplateEditorCard {
                        width: parent.width
                        rows: sheet.editor ? sheet.editor.motionRows : null
                    }
                }
            }
        }
    }

    // The delete confirmation, over the editor.
    Sheet {
        id: confirm
        objectName: "deleteConfirmation"
        // Return keeps the look: Cancel shows it.
        firstFocus: keep
        onDismissed: shown = false

        ColumnLayout {
            width: 380
            spacing: 18
            focus: true
            Keys.onReturnPressed: confirm.dismiss()

            BrandText {
                Layout.fillWidth: true
                text: "Delete this template? Reels already rendered keep their look."
                size: 15
                weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 10

                QuietButton {
                    id: keep

                    objectName: "keepButton"
                    compact: true
                    text: "Cancel"
                    onClicked: confirm.dismiss()
                }
                QuietButton {
                    objectName: "confirmDelete"
                    compact: true
                    text: "Delete"
                    contentItem: Text {
                        text: "Delete"
                        textFormat: Text.PlainText
                        font.family: BrandFonts.sansFamily
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: Brand.red
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: {
                        confirm.dismiss();
                        if (sheet.editor && sheet.editor.remove())
                            sheet.dismiss();
                    }
                }
            }
        }
    }
}
