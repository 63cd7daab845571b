import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The video style screen in a sheet of its own, opened from the rail's
// settings menu: 980 × 760, or the window less 40 when that is smaller.
// The keys start on "Done", ringed; Tab goes through the screen, which
// scrolls each stop into view. "Done" (or Return, unless a button, a look
// or a text area has the focus) closes it; every change but typed, unsaved
// cutting rules is saved already.
Sheet {
    id: sheet

    // The screen's model; made with the screen unless given.
    property alias model: screen.model

    objectName: "videoStyleSheet"
    underAnother: screen.model.editor !== null
    padding: 0
    width: Math.min(980, parent ? parent.width - 40 : 980)
    height: Math.min(760, parent ? parent.height - 40 : 760)
    firstFocus: done

    FocusScope {
        id: content

        anchors.fill: parent
        focus: true
        Keys.onReturnPressed: sheet.dismiss()
        Keys.onEnterPressed: sheet.dismiss()

        FocusInView {
            flickable: scroll.contentItem
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 28
            spacing: 18

            RowLayout {
                Layout.fillWidth: true

                ColumnLayout {
                    Layout.alignment: Qt.AlignBaseline
                    spacing: 6

                    Eyebrow {
                        text: "Settings"
                    }
                    SerifTitle {
                        markup: "Video *style*"
                        size: 34
                        color: Brand.text
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                GoldButton {
                    id: done
                    objectName: "doneButton"
                    compact: true
                    text: "Done"
                    onClicked: sheet.dismiss()
                }
            }

            ScrollView {
                id: scroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                // The view clips what it scrolls: room on the left for the
                // ring of a control at the screen's edge (a look of the
                // first column), the screen in line with the title, and
                // below the last control for its ring.
                Layout.leftMargin: -inset
                contentWidth: availableWidth
                contentHeight: screen.height + 12
                ScrollBar.vertical.policy: ScrollBar.AlwaysOn

                readonly property real inset: 4

                VideoStyleView {
                    id: screen
                    x: scroll.inset
                    width: scroll.availableWidth - scroll.inset - 14
                    viewport: Qt.rect(0, scroll.contentItem.contentY, width, scroll.height)
                }
            }
        }
    }
}
