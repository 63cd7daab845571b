import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The one row at the top of a recording's content: what runs on it, a
// running transcription, the AI service's problem, the clip finder's last
// line or the run's last warning. Nothing when there is nothing to say.
Item {
    id: root

    required property RunBannerModel banner
    // Try again pressed by keys: the card makes way for the work it started,
    // and the pane keeps the keys at a stop of its own (FocusKeeper). The
    // card that comes back in its place (the work failed again) takes them
    // back on its Try again, ringed, unless the user moved them meanwhile:
    // the first stop that took them after the card went is where the pane
    // put them; any other one is the user's.
    property bool keysToCard: false
    property Item keptAt: null

    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    visible: banner.row !== ""

    Connections {
        target: root.keysToCard ? root.Window.window : null
        function onActiveFocusItemChanged() {
            const item = root.Window.activeFocusItem;
            if (!item || item.activeFocusOnTab !== true || item === root.keptAt)
                return;
            let onCard = false;
            for (let up = item; up && !onCard; up = up.parent)
                onCard = up === loader.item;
            if (root.keptAt || onCard)
                root.keysToCard = false;
            else
                root.keptAt = item;
        }
    }

    Loader {
        id: loader
        width: root.width
        sourceComponent: {
            switch (root.banner.row) {
            case "run":
                return runRow;
            case "transcription":
                return transcriptionRow;
            case "aiProblem":
            case "searchFailure":
                return aiRow;
            case "status":
            case "warning":
                return statusRow;
            }
            return null;
        }
    }

    Component {
        id: runRow

        Rectangle {
            objectName: "runRow"
            implicitHeight: runLayout.implicitHeight + 24
            radius: 10
            color: Brand.tint(Brand.gold, 0.08)
            border.width: 1
            border.color: Brand.tint(Brand.gold, 0.25)

            RowLayout {
                id: runLayout
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10

                Spinner {
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                }
                Text {
                    objectName: "runText"
                    Layout.fillWidth: true
                    text: root.banner.text
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Brand.text
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "elapsed"
                    text: root.banner.elapsed
                    textFormat: Text.PlainText
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 13
                    color: Brand.faint
                }
            }
        }
    }

    Component {
        id: transcriptionRow

        Rectangle {
            objectName: "transcriptionRow"
            implicitHeight: transcriptionLayout.implicitHeight + 24
            radius: 10
            color: Brand.card

            RowLayout {
                id: transcriptionLayout
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10

                Spinner {
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                }
                Text {
                    Layout.fillWidth: true
                    text: root.banner.text
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Brand.faint
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    Component {
        id: aiRow

        AIProblemBanner {
            id: card

            banner: root.banner.aiBanner
            // The recording's own failed search, told by its chat's last
            // note, goes as that note's row would.
            dismissible: root.banner.row === "searchFailure"
            onDismissed: root.banner.dismiss()
            onRetriedByKeys: {
                root.keptAt = null;
                root.keysToCard = true;
            }
            // Once it shows: the banner may still be hidden as it is made.
            function takeKeysBack() {
                if (!visible || !root.keysToCard)
                    return;
                root.keysToCard = false;
                card.takeKeys();
            }
            onVisibleChanged: takeKeysBack()
            Component.onCompleted: takeKeysBack()
        }
    }

    Component {
        id: statusRow

        Rectangle {
            objectName: "statusRow"
            implicitHeight: statusLayout.implicitHeight + 20
            radius: 8
            color: Brand.tint(root.banner.isError ? Brand.red : Brand.faint, 0.1)

            RowLayout {
                id: statusLayout
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8

                Image {
                    objectName: "statusSymbol"
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                    source: root.banner.isError ? "image://symbol/exclamationmark.triangle.fill/red"
                                                : "image://symbol/checkmark.circle/faint"
                    sourceSize: Qt.size(14, 14)
                }
                TextEdit {
                    objectName: "statusText"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    text: root.banner.text
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 13
                    color: Brand.text
                    selectionColor: Brand.tint(Brand.gold, 0.4)
                }
                Button {
                    id: dismiss
                    objectName: "dismiss"
                    Layout.alignment: Qt.AlignTop
                    flat: true
                    padding: 0
                    implicitWidth: 18
                    implicitHeight: 18
                    Accessible.name: "Dismiss"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    background: Item {
                        FocusRing {
                            shown: dismiss.visualFocus
                            controlRadius: 4
                        }
                    }
                    contentItem: Image {
                        source: "image://symbol/xmark/faint"
                        sourceSize: Qt.size(12, 12)
                        fillMode: Image.Pad
                    }
                    onClicked: root.banner.dismiss()
                }
            }
        }
    }
}
