import QtQuick
import QtQuick.Layouts
import Kestova

// The recordings rail: header with refresh, the search, the count with the
// add button, the list (click selects, Up/Down/Home/End move, Delete or
// Backspace asks to delete, a secondary click or the Menu key opens the
// recording's menu, files dropped on it go to the import sheet), the
// schedule chip and the footer with the recorder's state and the settings
// menu. Tab reaches every control in that order, from the refresh button to
// the settings menu's gear, and then goes on to the recording's pane.
Rectangle {
    id: rail

    required property SidebarModel sidebar
    required property MainWindowModel window
    property AppCommands commands: null

    readonly property RecordingListModel recordings: sidebar.recordings

    color: Brand.bg2

    Shortcut {
        sequence: "Ctrl+R"
        context: Qt.WindowShortcut
        onActivated: rail.sidebar.refresh()
    }

    component SymbolButton: PlainButton {
        id: symbolButton

        property string symbol
        property real side: 13

        implicitWidth: side + 10
        implicitHeight: side + 10
        activeFocusOnTab: true

        FocusRing {
            shown: symbolButton.visualFocus
            controlRadius: 6
        }
        Image {
            anchors.fill: parent
            source: "image://symbol/" + symbolButton.symbol + "/" + (symbolButton.hovered ? "muted" : "faint")
            sourceSize: Qt.size(symbolButton.side, symbolButton.side)
            fillMode: Image.Pad
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 44
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.bottomMargin: 20

            Wordmark {
            }
            Item {
                Layout.fillWidth: true
            }
            SymbolButton {
                objectName: "refresh"
                symbol: "arrow.clockwise"
                side: 12
                help: "Refresh recordings"
                onClicked: rail.sidebar.refresh()
            }
        }

        // The search box; the list follows every keystroke.
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            implicitHeight: searchRow.implicitHeight + 14
            radius: 9
            color: Brand.bg
            border.width: 1
            border.color: Brand.line

            // The box keeps its look while the field has the keys: a caret
            // alone is missing half the time it blinks, so the keyboard's
            // ring shows around the box, as at every other stop.
            FocusRing {
                shown: search.activeFocus
                controlRadius: 9
            }

            RowLayout {
                id: searchRow
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 8

                Image {
                    source: "image://symbol/magnifyingglass/faint"
                    sourceSize: Qt.size(12, 12)
                }
                TextInput {
                    id: search
                    objectName: "search"
                    Layout.fillWidth: true
                    clip: true
                    selectByMouse: true
                    activeFocusOnTab: true
                    color: Brand.text
                    selectionColor: Brand.tint(Brand.gold, 0.4)
                    selectedTextColor: Brand.text
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 14
                    text: rail.recordings.query
                    onTextEdited: rail.recordings.query = text
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Search recordings"

                    Text {
                        objectName: "searchPlaceholder"
                        anchors.fill: parent
                        visible: search.text === ""
                        text: "Search recordings"
                        textFormat: Text.PlainText
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        color: Brand.faint
                        font: search.font
                    }
                }
                SymbolButton {
                    objectName: "clearSearch"
                    visible: search.text !== ""
                    symbol: "xmark.circle.fill"
                    side: 12
                    Accessible.name: "Clear search"
                    // The field takes the keys again: the button goes.
                    onClicked: {
                        rail.recordings.query = "";
                        search.forceActiveFocus();
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.bottomMargin: 8

            Eyebrow {
                text: "Recordings"
            }
            Item {
                Layout.fillWidth: true
            }
            BrandText {
                objectName: "count"
                text: rail.recordings.total
                size: 12
                weight: Font.Medium
                color: Brand.faint
            }
            SymbolButton {
                objectName: "add"
                symbol: "plus"
                side: 11
                help: "Add video or audio"
                Accessible.name: "Add video"
                onClicked: rail.sidebar.addMedia()
            }
        }

        ListView {
            id: list
            objectName: "recordingList"

            property bool dropTargeted: false

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: rail.recordings
            activeFocusOnTab: true
            keyNavigationEnabled: false
            currentIndex: rail.recordings.selectedRow
            highlightFollowsCurrentItem: false
            boundsBehavior: Flickable.StopAtBounds
            // Rows are made for the rows in view only: rows made ahead of
            // the scroll are made in slices between frames, and at start each
            // slice is one more frame after the window has settled.
            cacheBuffer: 0
            onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)

            Keys.onPressed: event => {
                switch (event.key) {
                case Qt.Key_Up:
                    rail.sidebar.move(SidebarModel.Up);
                    break;
                case Qt.Key_Down:
                    rail.sidebar.move(SidebarModel.Down);
                    break;
                case Qt.Key_Home:
                    rail.sidebar.move(SidebarModel.Home);
                    break;
                case Qt.Key_End:
                    rail.sidebar.move(SidebarModel.End);
                    break;
                case Qt.Key_Delete:
                case Qt.Key_Backspace:
                    rail.window.deleteSelected();
                    break;
                // The Menu key, or Shift+F10 where the keyboard has none.
                case Qt.Key_F10:
                    if (!(event.modifiers & Qt.ShiftModifier))
                        return;
                // fall through
                case Qt.Key_Menu:
                    if (list.currentItem)
                        rail.showRecordingMenu(list.currentItem, true);
                    break;
                default:
                    return;
                }
                event.accepted = true;
            }

            delegate: RecordingRow {
                id: entry

                required property int index
                required property string url
                required title
                required facts
                required thumbnail
                required selected
                required running
                required pillLabel
                required pillTint
                required pillDot
                required discovering
                required ready
                required property string accessibleLabel
                required property bool canOpen
                required property bool canOffload
                required property bool canDelete

                objectName: "row" + index
                x: 10
                width: list.width - 20
                focused: ListView.isCurrentItem && list.activeFocus
                Accessible.name: accessibleLabel

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: mouse => {
                        if (mouse.button === Qt.RightButton) {
                            rail.openRecordingMenu(entry);
                            return;
                        }
                        rail.sidebar.select(entry.url);
                        list.forceActiveFocus();
                    }
                }
            }

            // On the list itself, not on its content: it stays in place.
            BrandScrollBar {
                parent: list
                target: list
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: parent.right
            }

            Note {
                objectName: "emptyNote"
                visible: list.count === 0
                x: 18
                y: 4
                width: list.width - 36
                size: 13.5
                text: rail.recordings.emptyNote
            }

            DropArea {
                anchors.fill: parent
                keys: ["text/uri-list"]
                onEntered: drag => list.dropTargeted = drag.hasUrls
                onExited: list.dropTargeted = false
                onDropped: drop => {
                    list.dropTargeted = false;
                    rail.sidebar.drop(drop.urls);
                    drop.accept();
                }
            }

            Rectangle {
                objectName: "dropOverlay"
                visible: list.dropTargeted
                anchors.fill: parent
                anchors.margins: 8
                radius: 10
                color: Brand.tint(Brand.bg2, 0.85)

                // The dashed gold outline, inside the edge.
                Canvas {
                    anchors.fill: parent
                    onWidthChanged: requestPaint()
                    onHeightChanged: requestPaint()
                    onPaint: {
                        const context = getContext("2d");
                        context.reset();
                        context.strokeStyle = Brand.gold;
                        context.lineWidth = 2;
                        context.setLineDash([3, 3]); // in line widths: 6-point dashes
                        context.beginPath();
                        context.roundedRect(1, 1, width - 2, height - 2, 9, 9);
                        context.stroke();
                    }
                }

                BrandText {
                    anchors.centerIn: parent
                    text: "Drop to add"
                    size: 13
                    weight: Font.Medium
                    color: Brand.gold
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Brand.line
        }
        ViewSlot {
            id: scheduleChip
            objectName: "scheduleChip"
            Layout.fillWidth: true
            view: "ScheduleChip"
            Connections {
                target: scheduleChip.item
                ignoreUnknownSignals: true
                function onOpen() {
                    rail.sidebar.showSchedule = true;
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Brand.line
        }

        // A switch of the settings menu whose change could not be saved.
        BrandText {
            objectName: "switchProblem"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            visible: text !== ""
            text: rail.sidebar.switchProblem
            size: 12
            color: Brand.red
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 12

            ViewSlot {
                objectName: "recorderStatus"
                Layout.fillWidth: true
                view: "RecorderStatusView"
            }
            Item {
                Layout.fillWidth: true
            }
            // At the foot, where it was before the chip grew above it.
            SymbolButton {
                id: settingsButton
                objectName: "settingsButton"
                Layout.alignment: Qt.AlignBottom
                symbol: "gearshape"
                side: 14
                help: "Settings"
                onClicked: rail.openSettingsMenu()
            }
        }
    }

    // The menus are made (and compiled) when first opened: the window shows
    // sooner.
    function openSettingsMenu() {
        if (!settingsMenuLoader.item)
            settingsMenuLoader.setSource("SettingsMenu.qml", {
                    "sidebar": rail.sidebar,
                    "commands": Qt.binding(() => rail.commands)
                });
        const menu = settingsMenuLoader.item.menu;
        menu.popup(settingsButton, 0, -menu.implicitHeight);
    }
    function openRecordingMenu(row) {
        showRecordingMenu(row, false);
    }
    // From the keyboard the menu opens under the row, else at the pointer.
    function showRecordingMenu(row, byKey) {
        if (!recordingMenuLoader.item)
            recordingMenuLoader.setSource("RecordingMenu.qml", {
                    "sidebar": rail.sidebar,
                    "window": rail.window
                });
        const menu = recordingMenuLoader.item.menu;
        menu.target = row;
        if (byKey)
            menu.popupByKeys(row, 12, row.height);
        else
            menu.popup();
    }

    Loader {
        id: settingsMenuLoader
    }
    Loader {
        id: recordingMenuLoader
    }

    // The sheets other parts of the program add; each closes itself and
    // says so with `dismissed`.
    component SheetSlot: ViewSlot {
        id: sheetSlot
        signal dismissed
        Connections {
            target: sheetSlot.item
            ignoreUnknownSignals: true
            function onDismissed() {
                sheetSlot.dismissed();
            }
        }
    }
    SheetSlot {
        view: "VideoStyleSheet"
        active: rail.sidebar.showVideoStyle
        properties: ({
                "shown": true
            })
        onDismissed: rail.sidebar.showVideoStyle = false
    }
    SheetSlot {
        view: "ScheduleSheet"
        active: rail.sidebar.showSchedule
        properties: ({
                "shown": true
            })
        onDismissed: rail.sidebar.showSchedule = false
    }
    SheetSlot {
        view: "ImportSheet"
        active: rail.sidebar.importing
        properties: ({
                "shown": true,
                "files": rail.sidebar.importFiles,
                "model": rail.sidebar.importSheet
            })
        onDismissed: rail.sidebar.closeImport()
    }
    SheetSlot {
        view: "OffloadSheet"
        active: rail.sidebar.offloading
        properties: ({
                "shown": true,
                "recordings": rail.sidebar.offloadTargets,
                "bulk": rail.sidebar.bulkOffload,
                "model": rail.sidebar.offloadSheet
            })
        onDismissed: rail.sidebar.closeOffload()
    }
}
