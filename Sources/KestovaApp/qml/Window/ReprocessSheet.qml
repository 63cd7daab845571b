import QtQuick
import QtQuick.Layouts
import Kestova

// The re-discover confirmation of the detail pane; Escape cancels. The keys
// start on "Rediscover", ringed; Return presses the button that has them.
Sheet {
    id: sheet

    required property RecordingDetailModel detail

    objectName: "confirmReprocess"
    shown: sheet.detail.confirmReprocess
    contentWidth: 440
    onDismissed: sheet.detail.cancelRediscover()
    firstFocus: confirm

    ColumnLayout {
        width: 440
        spacing: 14

        BrandText {
            Layout.fillWidth: true
            text: "Rediscover content with current settings?"
            size: 16
            weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Note {
            Layout.fillWidth: true
            size: 14
            text: "Kestova re-analyses this call with your current rules and proposes new reels and posts. Reels you've already rendered stay until you replace them."
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            QuietButton {
                objectName: "cancel"
                compact: true
                text: "Cancel"
                onClicked: sheet.detail.cancelRediscover()
            }
            GoldButton {
                id: confirm
                objectName: "confirm"
                compact: true
                text: "Rediscover"
                onClicked: sheet.detail.rediscover()
            }
        }
    }
}
