import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The right-hand pane of the main window: everything about one recording.
// Its model is made for the selected recording and goes with the pane.
Rectangle {
    id: pane

    required property RecordingDetailModel detail
    // The model this pane was made for; told when the pane goes.
    property RecordingDetailModel own: null

    color: Brand.bg

    Component.onCompleted: {
        detail.shown();
        own = detail;
        tabContent.show();
        showReprocess();
    }
    Component.onDestruction: {
        if (own)
            own.hidden();
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        DetailHeader {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 40
            Layout.bottomMargin: 16
            detail: pane.detail
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Brand.line
        }
        SegmentedTabs {
            objectName: "tabs"
            Layout.fillWidth: true
            Layout.maximumWidth: 360
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            items: [
                { tab: "source", label: "Source call" },
                { tab: "reels", label: "Content", badge: pane.detail.contentBadge }
            ]
            selection: pane.detail.tab
            onPicked: tab => pane.detail.pickTab(tab)
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Brand.line
        }

        // Tab goes on from the header and the tab strip into the tab's
        // content, which scrolls to the control it reaches.
        ScrollView {
            id: scroll
            objectName: "scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            Item {
                width: scroll.availableWidth
                implicitHeight: tabContent.implicitHeight + 48

                // By address: only the shown tab's views are compiled and
                // made; the other's when it is picked.
                Loader {
                    id: tabContent
                    objectName: "tabContent"
                    x: 24
                    y: 24
                    width: parent.width - 48

                    function show() {
                        const view = pane.detail.tab === "reels" ? "ContentTab" : "SourceTab";
                        setSource("../Recording/" + view + ".qml", {
                                "detail": pane.detail
                            });
                    }
                }
            }
        }
    }

    FocusInView {
        flickable: scroll.contentItem
    }
    FocusKeeper {
        scope: pane
    }

    // A clip preview started in "Content" moves to "Source call" with a
    // short ease-out.
    Connections {
        target: pane.detail
        function onPreviewSwitched() {
            previewFade.restart();
        }
        function onTabChanged() {
            tabContent.show();
        }
        function onConfirmReprocessChanged() {
            pane.showReprocess();
        }
    }
    NumberAnimation {
        id: previewFade
        target: tabContent
        property: "opacity"
        from: 0
        to: 1
        duration: 200
        easing.type: Easing.OutQuad
    }

    // The re-discover confirmation, made (and compiled) the first time it is
    // asked for, then kept: it opens and closes with the model's state.
    function showReprocess() {
        if (pane.detail.confirmReprocess && !reprocess.item)
            reprocess.setSource("ReprocessSheet.qml", {
                    "detail": pane.detail
                });
    }
    Loader {
        id: reprocess
    }

    // Sheets other parts of the program add; each closes itself and says so.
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
        view: "OffloadSheet"
        active: pane.detail.offloading
        properties: ({
                "shown": true,
                "recordings": [pane.detail.url],
                "bulk": false,
                "model": pane.detail.offloadSheet
            })
        onDismissed: pane.detail.offloading = false
    }
    SheetSlot {
        view: "ClipPlayerSheet"
        active: pane.detail.playing !== ""
        properties: ({
                "shown": true,
                "url": pane.detail.playingUrl,
                "title": pane.detail.playingTitle
            })
        onDismissed: pane.detail.playing = ""
    }
}
