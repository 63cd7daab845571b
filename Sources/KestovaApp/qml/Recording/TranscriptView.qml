import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQml.Models
import Kestova

// The call's transcript under its player: search, the first 40 lines or
// all of them, the line being played, a click to play from any line; while
// there are no lines, the card that follows the transcription queue.
ColumnLayout {
    id: root

    required property TranscriptModel transcript

    spacing: 14

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        Eyebrow {
            text: "Transcript"
        }
        Text {
            objectName: "lineCount"
            visible: root.transcript.lineCount > 0
            text: root.transcript.lineCount + (root.transcript.lineCount === 1 ? " line" : " lines")
            textFormat: Text.PlainText
            font.family: BrandFonts.sansFamily
            font.pixelSize: 13
            color: Brand.faint
        }
        Item {
            Layout.fillWidth: true
        }
        QuietButton {
            id: copyButton
            objectName: "copy"
            visible: root.transcript.lineCount > 0
            compact: true
            text: root.transcript.copied ? "Copied" : "Copy transcript"
            HoverHelp {
                shown: copyButton.hovered
                text: "Copy the whole transcript with timestamps"
            }
            onClicked: root.transcript.copyTranscript()
        }
    }

    // The empty-state card; made only while there are no lines, as most
    // recordings have some.
    Loader {
        Layout.fillWidth: true
        active: root.transcript.lineCount === 0
        visible: active

        sourceComponent: Rectangle {
            objectName: "emptyCard"
            implicitHeight: cardRow.implicitHeight + 44
            radius: 16
            color: Brand.card
            border.width: 1
            border.color: Brand.line

            RowLayout {
                id: cardRow
                anchors.fill: parent
                anchors.margins: 22
                spacing: 20

                Image {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 4
                    source: "image://symbol/text.quote/gold"
                    sourceSize: Qt.size(24, 24)
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 10

                    SerifTitle {
                        objectName: "cardTitle"
                        Layout.fillWidth: true
                        markup: root.transcript.cardTitle
                        size: 24
                    }
                    Note {
                        objectName: "cardNote"
                        Layout.fillWidth: true
                        Layout.maximumWidth: 560
                        size: 14
                        text: root.transcript.cardNote
                    }
                    GoldButton {
                        objectName: "transcribe"
                        visible: root.transcript.cardButton !== ""
                        Layout.topMargin: 2
                        compact: true
                        text: root.transcript.cardButton
                        enabled: root.transcript.cardButtonEnabled
                        onClicked: root.transcript.start()
                    }
                    Note {
                        visible: root.transcript.cardBelow !== ""
                        size: 13.5
                        text: root.transcript.cardBelow
                    }
                    RowLayout {
                        visible: root.transcript.cardSpinner !== ""
                        spacing: 10

                        Spinner {
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                            running: parent.visible
                        }
                        Text {
                            objectName: "spinnerText"
                            text: root.transcript.cardSpinner
                            textFormat: Text.PlainText
                            font.family: BrandFonts.sansFamily
                            font.pixelSize: 13
                            color: Brand.muted
                        }
                    }
                    ErrorBox {
                        objectName: "failure"
                        visible: root.transcript.cardFailure !== ""
                        Layout.fillWidth: true
                        Layout.maximumWidth: 560
                        text: root.transcript.cardFailure
                    }
                    RowLayout {
                        objectName: "retryRow"
                        visible: root.transcript.cardRetry
                        spacing: 10

                        GoldButton {
                            compact: true
                            text: "Try again"
                            onClicked: root.transcript.start()
                        }
                        QuietButton {
                            compact: true
                            text: "Dismiss"
                            onClicked: root.transcript.dismiss()
                        }
                    }
                }
            }
        }
    }

    // The search field.
    Rectangle {
        visible: root.transcript.lineCount > 0
        Layout.fillWidth: true
        implicitHeight: searchRow.implicitHeight + 20
        radius: 10
        color: Brand.bg2
        border.width: 1
        border.color: searchField.activeFocus ? Brand.tint(Brand.gold, 0.7) : Brand.line2

        RowLayout {
            id: searchRow
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 10

            Image {
                source: "image://symbol/magnifyingglass/faint"
                sourceSize: Qt.size(15, 15)
            }
            TextField {
                id: searchField
                objectName: "search"
                Layout.fillWidth: true
                placeholderText: "Search the transcript"
                placeholderTextColor: Brand.faint
                text: root.transcript.query
                onTextEdited: root.transcript.query = text
                font.family: BrandFonts.sansFamily
                font.pixelSize: 15
                color: Brand.text
                background: null
                padding: 0
                Accessible.name: "Search transcript"
            }
            Button {
                id: clearSearch
                objectName: "clearSearch"
                visible: root.transcript.query !== ""
                flat: true
                padding: 0
                background: Item {
                    FocusRing {
                        shown: clearSearch.visualFocus
                        controlRadius: 7
                    }
                }
                Accessible.name: "Clear search"
                contentItem: Image {
                    source: "image://symbol/xmark.circle.fill/faint"
                    sourceSize: Qt.size(14, 14)
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                // The field takes the keys again: the button goes.
                onClicked: {
                    root.transcript.clearQuery();
                    searchField.forceActiveFocus();
                }
            }
            Text {
                objectName: "matches"
                visible: root.transcript.query !== ""
                text: root.transcript.matchCount + (root.transcript.matchCount === 1 ? " match" : " matches")
                textFormat: Text.PlainText
                font.family: BrandFonts.sansFamily
                font.pixelSize: 12
                color: Brand.faint
            }
        }
    }

    // The rows, made as they come within a screen of the window's bottom:
    // a search or the full transcript of a long call lists hundreds of
    // lines, and making them all at once held every keystroke for a third
    // of a second. Made rows stay until the list changes.
    Column {
        id: rows

        // Rows are made this many at a time,
        readonly property int chunk: 40
        // and asked for as the view the panel scrolls in moves.
        property Flickable scroller: null

        // Makes the first rows, then more while the last one made lies less
        // than a window's height below the window's bottom.
        function makeMore() {
            const made = built.count;
            if (made >= rowModel.items.count)
                return;
            if (made > 0) {
                const window = root.Window.window;
                if (!window)
                    return;
                // From the rows' own heights, which they have as they are
                // made: the column places them only at the next frame.
                let bottom = rows.mapToItem(null, 0, 0).y;
                for (let i = 0; i < rows.children.length; ++i)
                    bottom += rows.children[i].height + rows.spacing;
                if (bottom >= 2 * window.height)
                    return;
            }
            rowModel.items.addGroups(made, Math.min(chunk, rowModel.items.count - made), "built");
            moreLater.restart();
        }

        objectName: "rows"
        visible: root.transcript.lineCount > 0
        Layout.fillWidth: true
        spacing: 2

        Component.onCompleted: {
            for (let item = rows.parent; item; item = item.parent) {
                if (item instanceof Flickable) {
                    scroller = item;
                    break;
                }
            }
            makeMore();
        }
        // More a moment later, in a timer of the rows' own, which goes with
        // them: the pane is made anew when another recording is picked, and
        // a call deferred by Qt.callLater would run after it was gone.
        Timer {
            id: moreLater
            objectName: "moreRows"
            interval: 0
            onTriggered: rows.makeMore()
        }
        Connections {
            target: rows.scroller
            function onContentYChanged() {
                moreLater.restart();
            }
            function onHeightChanged() {
                moreLater.restart();
            }
        }
        Connections {
            target: root.Window.window
            function onHeightChanged() {
                moreLater.restart();
            }
        }

        Repeater {
            model: DelegateModel {
                id: rowModel

                model: root.transcript
                groups: DelegateModelGroup {
                    id: built

                    name: "built"
                    // Also when the list is laid anew with as many lines as
                    // before (another search that every line matches): its
                    // rows go.
                    onCountChanged: moreLater.restart()
                }
                filterOnGroup: "built"
                items.onCountChanged: moreLater.restart()

                delegate: Rectangle {
                    id: row

                    required property int index
                    required property string stamp
                    required property string text
                    required property bool current

                    objectName: "row" + index
                    width: parent ? parent.width : 0
                    implicitHeight: rowLayout.implicitHeight + 14
                    radius: 8
                    color: current ? Brand.goldSoft : "transparent"
                    Accessible.role: Accessible.Button
                    Accessible.name: stamp + ": " + text
                    Accessible.description: "Plays from here"

                    RowLayout {
                        id: rowLayout
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        anchors.topMargin: 7
                        anchors.bottomMargin: 7
                        spacing: 14

                        Text {
                            Layout.preferredWidth: 46
                            Layout.alignment: Qt.AlignTop
                            horizontalAlignment: Text.AlignRight
                            text: row.stamp
                            textFormat: Text.PlainText
                            font.family: BrandFonts.sansFamily
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: row.current ? Brand.gold : Brand.faint
                        }
                        Text {
                            Layout.fillWidth: true
                            text: row.text
                            textFormat: Text.PlainText
                            font.family: BrandFonts.sansFamily
                            font.pixelSize: 15
                            color: row.current ? Brand.text : Brand.muted
                            lineHeight: 1.2
                            wrapMode: Text.Wrap
                        }
                    }

                    TapHandler {
                        onTapped: root.transcript.play(row.index)
                    }
                }
            }
        }
    }

    QuietButton {
        objectName: "showFull"
        visible: root.transcript.moreCount > 0
        Layout.leftMargin: 12
        Layout.topMargin: 8
        compact: true
        text: "Show full transcript (" + root.transcript.moreCount + " more "
            + (root.transcript.moreCount === 1 ? "line)" : "lines)")
        onClicked: root.transcript.showAll = true
    }
    LinkButton {
        objectName: "showLess"
        visible: root.transcript.showLess
        Layout.leftMargin: 12
        Layout.topMargin: 8
        text: "Show less"
        onClicked: root.transcript.showAll = false
    }
}
