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

                Loader {
                    id: tabContent
                    objectName: "tabContent"
                    x: 24
                    y: 24
                    width: parent.width - 48
                    sourceComponent: pane.detail.tab === "reels" ? contentTab : sourceTab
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

    Component {
        id: contentTab

        ContentTab {
            detail: pane.detail
        }
    }

    Component {
        id: sourceTab

        Item {
            implicitHeight: pane.detail.sourceUnavailable ? unavailable.implicitHeight : section.implicitHeight

            // Without a video file that reads the call can't be played here.
            ViewSlot {
                id: unavailable
                width: parent.width
                view: "UnavailableSourceView"
                active: pane.detail.sourceUnavailable
                properties: ({
                        "stem": pane.detail.stem,
                        "model": pane.detail.unavailableSource
                    })
            }
            SourceCallSection {
                id: section
                width: parent.width
                visible: !pane.detail.sourceUnavailable
                detail: pane.detail
            }
        }
    }

    // The re-discover confirmation; Escape cancels, Return confirms (a
    // focused button presses itself).
    Sheet {
        objectName: "confirmReprocess"
        shown: pane.detail.confirmReprocess
        contentWidth: 440
        onDismissed: pane.detail.cancelRediscover()

        ColumnLayout {
            width: 440
            spacing: 14
            focus: true
            Keys.onReturnPressed: pane.detail.rediscover()
            Keys.onEnterPressed: pane.detail.rediscover()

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
                    onClicked: pane.detail.cancelRediscover()
                }
                GoldButton {
                    objectName: "confirm"
                    compact: true
                    text: "Rediscover"
                    onClicked: pane.detail.rediscover()
                }
            }
        }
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
