import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The recording's title and state chip, and its discover actions.
RowLayout {
    id: root

    required property RecordingDetailModel detail

    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4

        Eyebrow {
            text: "Recording"
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            // The title is the recording's own text: one plain span in the
            // serif face, never markup (an imported title may hold "*"). It
            // takes the room the buttons leave and no more than it needs: a
            // long one is cut with an ellipsis and shown whole in a tip, so
            // the header's buttons always stay in view.
            Text {
                id: title
                objectName: "title"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth + 2
                text: root.detail.title
                textFormat: Text.PlainText
                font.family: BrandFonts.serifFamily
                font.pixelSize: 30
                font.letterSpacing: 30 * -0.018
                color: Brand.text
                maximumLineCount: 1
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: root.detail.title

                HoverHandler {
                    id: titleHover
                }
                HoverHelp {
                    shown: titleHover.hovered && title.truncated
                    text: root.detail.title
                }
            }
            Chip {
                objectName: "stateChip"
                visible: root.detail.stateChip !== ""
                text: root.detail.stateChip
                dot: root.detail.stateChip === "OFFLOADED" ? Brand.faint : Brand.red
            }
            Item {
                Layout.fillWidth: true
            }
        }
    }

    // Each wrapper keeps its button's tooltip while the button is disabled.
    Item {
        visible: root.detail.hasFirstBatch
        implicitWidth: rediscover.implicitWidth
        implicitHeight: rediscover.implicitHeight

        QuietButton {
            id: rediscover
            objectName: "rediscover"
            compact: true
            text: "Rediscover content"
            enabled: root.detail.rediscoverEnabled
            onClicked: root.detail.confirmReprocess = true
        }
        HoverHandler {
            id: rediscoverHover
        }
        HoverHelp {
            shown: rediscoverHover.hovered
            text: root.detail.rediscoverTooltip
        }
    }

    Item {
        implicitWidth: discover.implicitWidth
        implicitHeight: discover.implicitHeight

        GoldButton {
            id: discover
            objectName: "discover"
            compact: true
            text: root.detail.discoverTitle
            enabled: root.detail.discoverEnabled
            onClicked: root.detail.findReels()
        }
        HoverHandler {
            id: discoverHover
        }
        HoverHelp {
            shown: discoverHover.hovered
            text: root.detail.findReelsHelp
        }
        Shortcut {
            sequence: "Ctrl+F"
            enabled: root.detail.discoverEnabled
            onActivated: root.detail.findReels()
        }
    }

    MoreMenu {
        objectName: "more"
        detail: root.detail
    }
}
