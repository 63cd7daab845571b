import QtQuick
import QtQuick.Layouts
import Kestova

// One rendered reel played in a sheet of 440 × 720: the eyebrow "Reel" with
// "Show in File Manager" and "Done" (also Escape), the reel's title (a file
// name, shown as typed) and the portrait player. It plays each time it
// opens and pauses as it closes.
Sheet {
    id: sheet

    required property url url
    required property string title
    readonly property PlayerController controller: reelPlayer

    contentWidth: 440 - leftPadding - rightPadding
    contentHeight: 720 - topPadding - bottomPadding
    // Return closes it, as Done shows; Tab goes on to the player.
    firstFocus: done

    onOpened: reelPlayer.player.play()
    onClosed: reelPlayer.pause()

    PlayerController {
        id: reelPlayer

        url: sheet.url
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        // The eyebrow and the buttons on one line, the title on its own
        // under them: a reel's title gets the sheet's whole width before it
        // is cut (and then shows whole in a tip).
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Eyebrow {
                    Layout.fillWidth: true
                    text: "Reel"
                }
                QuietButton {
                    objectName: "reveal"
                    text: "Show in File Manager"
                    compact: true
                    onClicked: FileManager.reveal([reelPlayer.filePath])
                }
                GoldButton {
                    id: done

                    objectName: "done"
                    text: "Done"
                    compact: true
                    onClicked: sheet.dismiss()
                }
            }
            SerifTitle {
                id: reelTitle
                objectName: "reelTitle"
                Layout.fillWidth: true
                markup: sheet.title
                plain: true
                size: 26
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                elide: Text.ElideRight

                HoverHandler {
                    id: titleHover
                }
                BrandToolTip {
                    shown: titleHover.hovered && reelTitle.truncated
                    text: sheet.title
                }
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
