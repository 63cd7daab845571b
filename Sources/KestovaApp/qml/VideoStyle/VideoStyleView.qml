import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The video style screen: the looks of the active pool (a click, or Space
// while it has the keys, switches a look; the pencil customises a copy),
// the image-post templates, the cold open and the cutting rules. Everything
// comes from and goes to `model`, made with the screen. `viewport` is the
// part of the screen its container shows, in the screen's coordinates: a
// tile asks for its still when it first comes into it.
ColumnLayout {
    id: view

    property VideoStyleScreenModel model: VideoStyleScreenModel {
    }
    property rect viewport: Qt.rect(0, 0, width, 100000)

    readonly property url warningSymbol: "image://symbol/exclamationmark.triangle.fill/gold2"
    readonly property real tileWidth: Math.max(10, (looksGrid.width - 4 * 16) / 5)

    objectName: "videoStyleView"
    spacing: 20

    // Whether the band from `top` to `bottom` (the screen's coordinates)
    // meets the viewport.
    function inView(top, bottom) {
        return bottom > viewport.y && top < viewport.y + viewport.height;
    }

    ColumnLayout {
        id: looksSection
        Layout.fillWidth: true
        spacing: 12

        RowLayout {
            Layout.fillWidth: true

            Eyebrow {
                text: "Looks"
                Layout.alignment: Qt.AlignBaseline
            }
            Item {
                Layout.fillWidth: true
            }
            BrandText {
                objectName: "activeCount"
                Layout.alignment: Qt.AlignBaseline
                text: view.model.activeText
                size: 12.5
                weight: Font.DemiBold
                color: Brand.gold2
                Accessible.name: view.model.poolSummary

                BrandToolTip {
                    shown: countHover.hovered
                    text: view.model.poolSummary
                }

                HoverHandler {
                    id: countHover
                }
            }
        }
        Note {
            Layout.fillWidth: true
            size: 12.5
            text: "Click a look to switch it on or off \u2014 reels mix between the looks that are on. Changes apply to the next reels you render."
        }
        StatusLine {
            objectName: "notice"
            Layout.fillWidth: true
            visible: view.model.notice !== ""
            symbol: view.warningSymbol
            color: Brand.gold2
            text: view.model.notice
        }
        StatusLine {
            objectName: "unreadableLooks"
            Layout.fillWidth: true
            visible: view.model.unreadableLooks !== ""
            symbol: view.warningSymbol
            color: Brand.gold2
            text: view.model.unreadableLooks
        }

        Grid {
            id: looksGrid

            // A tile stands at its place only once the grid has positioned
            // it (a new tile starts at the top): only then can it tell
            // whether it is in view.
            property bool placed: false

            Layout.fillWidth: true
            onPositioningComplete: {
                placed = true;
                for (let i = 0; i < children.length; ++i) {
                    if (children[i].updateOnScreen)
                        children[i].updateOnScreen();
                }
            }
            columns: 5
            columnSpacing: 16
            rowSpacing: 20

            Repeater {
                id: looksRepeater

                model: view.model.looks

                // A tile's poster is made when it first comes into view (its
                // place is held until then), and asks for its still each time
                // it comes into view again. The look and its pencil are Tab
                // stops from the start, so that Tab reaches the tiles below
                // the view and brings them into it.
                delegate: Column {
                    id: tile

                    required property int index
                    required property string lookId
                    required property string name
                    required property string description
                    required property bool active
                    required property var look
                    required property string still
                    required property bool pending
                    required property string pencilTooltip

                    readonly property real gridTop: looksSection.y + looksGrid.y + y
                    readonly property Item pencilButton: pencil
                    property bool seen: false
                    property bool onScreen: false

                    // A tile at the floor width is not laid out yet: its
                    // place says nothing.
                    function updateOnScreen() {
                        const now = looksGrid.placed && view.tileWidth > 10 && view.inView(gridTop, gridTop + height);
                        if (now && !onScreen) {
                            seen = true;
                            view.model.looks.request(index);
                        }
                        onScreen = now;
                    }

                    objectName: "tile-" + lookId
                    width: view.tileWidth
                    spacing: 8
                    onGridTopChanged: updateOnScreen()
                    onHeightChanged: updateOnScreen()
                    Connections {
                        target: view
                        function onViewportChanged() {
                            tile.updateOnScreen();
                        }
                    }

                    SwitchTile {
                        id: lookSwitch
                        objectName: "look"
                        width: tile.width
                        height: width * 16 / 9
                        radius: 14
                        name: tile.name
                        on: tile.active
                        onSwitched: view.model.toggle(tile.index)

                        // Hover isn't cleared under the editor's sheet: the
                        // tips go while it is open.
                        BrandToolTip {
                            shown: lookSwitch.hovered && view.model.editor === null
                            text: tile.description
                            delay: 600
                        }

                        Loader {
                            anchors.fill: parent
                            active: tile.seen
                            sourceComponent: Item {
                                objectName: "poster"

                                LookPoster {
                                    anchors.fill: parent
                                    look: tile.look
                                    brand: view.model.brand
                                    still: tile.still
                                    pending: tile.pending
                                }
                                Rectangle {
                                    objectName: "border"
                                    anchors.fill: parent
                                    radius: 14
                                    color: "transparent"
                                    border.width: tile.active ? 2 : 1
                                    border.color: tile.active ? Brand.gold : Brand.line
                                }
                                Rectangle {
                                    objectName: "badge"
                                    anchors.top: parent.top
                                    anchors.right: parent.right
                                    anchors.margins: 8
                                    width: 24
                                    height: 24
                                    radius: 12
                                    color: tile.active ? Brand.gold : Qt.rgba(0, 0, 0, 0.6)
                                    border.width: 1
                                    border.color: tile.active ? "transparent" : Qt.rgba(1, 1, 1, 0.18)

                                    Image {
                                        anchors.centerIn: parent
                                        width: 11
                                        height: 11
                                        sourceSize: Qt.size(11, 11)
                                        source: tile.active ? "image://symbol/checkmark/goldInk"
                                                            : "image://symbol/plus/text"
                                    }
                                }
                            }
                        }
                    }

                    RowLayout {
                        width: tile.width
                        height: 22
                        spacing: 6

                        BrandText {
                            objectName: "name"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 2
                            text: tile.name
                            size: 13
                            weight: Font.DemiBold
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        AbstractButton {
                            id: pencil
                            objectName: "pencil"
                            readonly property int row: tile.index
                            implicitWidth: 22
                            implicitHeight: 22
                            hoverEnabled: true
                            Accessible.name: "Edit " + tile.name
                            onClicked: view.model.customise(tile.index)
                            // Return presses it as Space does, not the sheet's Done.
                            Keys.onReturnPressed: pencil.clicked()
                            Keys.onEnterPressed: pencil.clicked()

                            BrandToolTip {
                                shown: pencil.hovered && view.model.editor === null
                                text: tile.pencilTooltip
                            }

                            contentItem: Image {
                                sourceSize: Qt.size(12, 12)
                                fillMode: Image.Pad
                                source: "image://symbol/pencil/" + (pencil.hovered ? "text" : "faint")
                            }
                            background: Item {
                                FocusRing {
                                    shown: pencil.visualFocus
                                    controlRadius: 6
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ImagePostsGallery {
        id: gallery
        Layout.fillWidth: true
        model: view.model.gallery
        // Laid out below the looks, never at the top.
        inView: y > 0 && view.inView(y, y + height)
    }

    Card {
        Layout.fillWidth: true

        BrandToggle {
            objectName: "coldOpen"
            width: parent.width
            text: "Cold open hook"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            checked: view.model.coldOpen
            onToggled: view.model.coldOpen = checked
        }
        Note {
            x: 27
            width: parent.width - 27
            size: 12.5
            text: "Start each reel with its strongest line, then replay it in context. You can switch it off per reel on the proposed cards."
        }
    }

    Card {
        Layout.fillWidth: true

        RowLayout {
            width: parent.width

            CardTitle {
                text: "Cutting rules"
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                text: "editing.md"
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: 13
                color: Brand.faint
            }
        }
        Note {
            width: parent.width
            size: 13.5
            text: "Plain-language rules content discovery follows when it picks where a clip starts and ends and writes its title."
        }
        BrandTextArea {
            id: rulesField
            objectName: "rules"
            width: parent.width
            height: 220
            textArea.font.family: "monospace"
            textArea.font.pixelSize: 13
            text: view.model.rules
            Accessible.name: "Cutting rules"
            onTextChanged: if (text !== view.model.rules)
                view.model.rules = text

            // Gold while the text differs from editing.md.
            Rectangle {
                objectName: "rulesBorder"
                anchors.fill: parent
                visible: view.model.rulesEdited
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: Brand.tint(Brand.gold, 0.7)
            }
        }
        RowLayout {
            spacing: 10

            GoldButton {
                objectName: "saveRules"
                compact: true
                text: "Save rules"
                enabled: view.model.rulesEdited
                onClicked: view.model.saveRules()
            }
            QuietButton {
                objectName: "revertRules"
                compact: true
                text: "Revert"
                enabled: view.model.rulesEdited
                onClicked: view.model.revertRules()
            }
            BrandText {
                objectName: "unsaved"
                visible: view.model.rulesEdited
                text: "Unsaved changes"
                color: Brand.gold2
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        QuietButton {
            objectName: "reset"
            compact: true
            text: "Reset to defaults"
            onClicked: view.model.reset()
        }
        StatusLine {
            objectName: "error"
            Layout.fillWidth: true
            visible: view.model.errorText !== ""
            symbol: view.warningSymbol
            color: Brand.gold2
            text: view.model.errorText
        }
    }

    // The pencil of the look `lookId`, or null.
    function pencilOf(lookId) {
        for (let i = 0; i < looksRepeater.count; ++i) {
            const tile = looksRepeater.itemAt(i);
            if (tile && tile.lookId === lookId)
                return tile.pencilButton;
        }
        return null;
    }
    // The pencil at `row`, or the last one when there are fewer rows.
    function pencilAt(row) {
        const tile = looksRepeater.itemAt(Math.min(row, looksRepeater.count - 1));
        return tile ? tile.pencilButton : null;
    }

    TemplateEditor {
        // The keys go back as it closes, ringed when they came ringed (the
        // screen's own sheet gives them back for no reason of the user's,
        // which shows no ring): to the pencil of the look just edited, a
        // saved copy's own, else to the control that opened it. A save or a
        // delete makes the looks anew, the opener with them; its row then
        // says where the keys go.
        property Item opener: null
        property bool openerRinged: false
        property int openerRow: -1
        property string lookId

        editor: view.model.editor
        shown: view.model.editor !== null
        onDismissed: view.model.closeEditor()
        onAboutToShow: {
            opener = view.Window.activeFocusItem;
            openerRinged = opener !== null && opener.visualFocus === true;
            openerRow = opener !== null && opener.row !== undefined ? opener.row : -1;
            lookId = editor ? editor.lookId : "";
        }
        onClosed: {
            if (openerRinged) {
                const back = pencilOf(lookId) ?? opener ?? (openerRow >= 0 ? pencilAt(openerRow) : null);
                if (back) {
                    back.forceActiveFocus(Qt.TabFocusReason);
                    back.focusReason = Qt.TabFocusReason;
                }
            }
            opener = null;
        }
    }
}
