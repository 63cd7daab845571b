import QtQuick
import QtQuick.Layouts
import Kestova

// One rendered reel played in a sheet of 440 × 720: the eyebrow "Reel" over
// the reel's title (a file name, shown as typed), "Show in File Manager",
// "Done" (also Escape) and the portrait player. It plays each time it
// opens and pauses as it closes.
Sheet {
    id: sheet

    required property url url
    required property string title
    readonly property PlayerController controller: reelPlayer

    contentWidth: 440 - leftPadding - rightPadding
    contentHeight: 720 - topPadding - bottomPadding

    onOpened: reelPlayer.player.play()
    onClosed: reelPlayer.pause()

    PlayerController {
        id: reelPlayer

        url: sheet.url
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                Eyebrow {
                    text: "Reel"
                }
                SerifTitle {
                    objectName: "reelTitle"
                    Layout.fillWidth: true
                    markup: sheet.title
                    plain: true
                    size: 26
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            QuietButton {
                objectName: "reveal"
                Layout.alignment: Qt.AlignBottom
                text: "Show in File Manager"
                compact: true
                onClicked: FileManager.reveal([reelPlayer.filePath])
            }
            GoldButton {
                objectName: "done"
                Layout.alignment: Qt.AlignBottom
                text: "Done"
                compact: true
                onClicked: sheet.dismiss()
            }
        }

        // The portrait picture, as large as the rest of the sheet allows.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            PlayerView {
                anchors.centerIn: parent
                width: Math.min(parent.width, parent.height * 9 / 16)
                height: width * 16 / 9
                controller: reelPlayer
                controls: PlayerView.Floating
                surroundColor: Brand.bg
            }
        }
    }
}
