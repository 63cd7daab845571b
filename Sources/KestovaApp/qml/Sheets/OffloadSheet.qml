import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The offload confirmation for one call or, in bulk, every fully handled
// call: what moves to the Trash and frees, what stays, what is lost. Every
// text and decision comes from `model`. The keys start on "Move to Trash",
// ringed, while it is enabled, else on "Cancel"; Return presses the button
// that has them. Cancel and Escape always close it, and so does a run in
// which every call was offloaded.
Sheet {
    id: sheet

    property OffloadSheetModel model: null
    readonly property url warningSymbol: "image://symbol/exclamationmark.triangle.fill/gold2"

    objectName: "offloadSheet"
    padding: 28
    contentWidth: 520
    firstFocus: confirm.enabled ? confirm : cancel

    Connections {
        target: sheet.model
        function onFinished() {
            sheet.dismiss();
        }
    }

    ColumnLayout {
        width: 520
        spacing: 16

        Eyebrow {
            text: "Offload source"
        }
        SerifTitle {
            objectName: "title"
            Layout.fillWidth: true
            markup: sheet.model ? sheet.model.titleMarkup : ""
            size: 28
            color: Brand.text
        }
        Note {
            objectName: "emptyNote"
            Layout.fillWidth: true
            visible: sheet.model !== null && !sheet.model.hasPreviews
            size: 13.5
            text: sheet.model ? sheet.model.emptyNote : ""
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: sheet.model !== null && sheet.model.hasPreviews
            spacing: 16

            BrandText {
                objectName: "summary"
                Layout.fillWidth: true
                text: sheet.model ? sheet.model.summary : ""
                size: 15
                color: Brand.muted
                wrapMode: Text.Wrap
            }
            ListView {
                id: calls
                objectName: "calls"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 140)
                visible: sheet.model !== null && sheet.model.bulk
                clip: true
                spacing: 4
                boundsBehavior: Flickable.StopAtBounds
                model: sheet.model && sheet.model.bulk ? sheet.model.calls : []
                readonly property bool scrolls: contentHeight > height + 1

                ScrollBar.vertical: ScrollBar {
                    id: bar
                    policy: calls.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                delegate: RowLayout {
                    required property var modelData

                    // Clear of the scroll bar when there is one.
                    width: ListView.view.width - (calls.scrolls ? bar.width + 6 : 0)
                    spacing: 12

                    BrandText {
                        Layout.fillWidth: true
                        text: modelData.title
                        size: 13
                        elide: Text.ElideRight
                    }
                    BrandText {
                        text: modelData.size
                        size: 12
                        color: Brand.faint
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6

                StatusLine {
                    objectName: "kept"
                    Layout.fillWidth: true
                    symbol: "image://symbol/checkmark.circle.fill/gold"
                    color: Brand.gold
                    text: "Kept: rendered reels, captions, the shortlist, the chat, and one still image."
                }
                StatusLine {
                    objectName: "warning"
                    Layout.fillWidth: true
                    symbol: sheet.warningSymbol
                    color: Brand.gold2
                    text: sheet.model ? sheet.model.warning : ""
                }
                StatusLine {
                    objectName: "lostHeading"
                    Layout.fillWidth: true
                    visible: sheet.model !== null && sheet.model.lostLines.length > 0
                    symbol: sheet.warningSymbol
                    color: Brand.gold2
                    text: "Proposed but not rendered — these are lost:"
                }
                Repeater {
                    model: sheet.model ? sheet.model.lostLines : []

                    delegate: BrandText {
                        required property string modelData
                        required property int index

                        objectName: "lost" + index
                        Layout.fillWidth: true
                        Layout.leftMargin: 22
                        text: modelData
                        size: 13
                        color: Brand.muted
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
        BrandText {
            objectName: "error"
            Layout.fillWidth: true
            visible: text !== ""
            text: sheet.model ? sheet.model.error : ""
            size: 13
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
                id: cancel
                objectName: "cancel"
                text: "Cancel"
                compact: true
                onClicked: sheet.dismiss()
            }
            GoldButton {
                id: confirm
                objectName: "confirm"
                text: sheet.model ? sheet.model.confirmTitle : "Move to Trash"
                compact: true
                enabled: sheet.model !== null && sheet.model.confirmEnabled
                onClicked: sheet.model.confirm()
            }
        }
    }
}
