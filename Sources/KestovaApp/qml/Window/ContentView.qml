import QtQuick
import QtQuick.Layouts
import Kestova

// The main content: the recordings rail, a one-point divider, and the
// column with the banners (a full disk, files that can't be read, update,
// referral) above the selected recording's detail (a fresh pane for each
// recording), or the hero when nothing is selected. It hosts the window's sheets (delete a recording,
// invite friends). Each time it is shown the pipeline is started (only the
// first time does anything).
Rectangle {
    id: view

    readonly property MainWindowModel window: App.mainWindow

    objectName: "content"
    color: Brand.bg

    RowLayout {
        anchors.fill: parent
        spacing: 0

        RecordingsSidebar {
            objectName: "sidebar"
            Layout.preferredWidth: 260
            Layout.fillHeight: true
            sidebar: App.sidebar
            window: view.window
            commands: App.commands
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Brand.line
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 520
            spacing: 0

            // The banners are made while they show (the referral banner
            // from its first showing on, so that it also slides out): the
            // window starts without them and without their buttons.
            ViewSlot {
                objectName: "fullDisk"
                Layout.fillWidth: true
                Layout.margins: 16
                // One gap between it and the banner below.
                Layout.bottomMargin: App.damagedFiles.shown || App.unwritablePreferences.shown ? 0 : 16
                view: "FullDiskBanner"
                active: App.fullDisk.shown
                properties: ({
                        "banner": App.fullDisk
                    })
            }
            ViewSlot {
                objectName: "damagedFiles"
                Layout.fillWidth: true
                Layout.margins: 16
                view: "DamagedFilesBanner"
                active: App.damagedFiles.shown
                properties: ({
                        "banner": App.damagedFiles
                    })
            }
            // Never beside the one above: preferences that can't be read
            // are not said to be unwritable too.
            ViewSlot {
                objectName: "unwritablePreferences"
                Layout.fillWidth: true
                Layout.margins: 16
                view: "UnwritablePreferencesBanner"
                active: App.unwritablePreferences.shown
                properties: ({
                        "banner": App.unwritablePreferences
                    })
            }
            ViewSlot {
                Layout.fillWidth: true
                view: "UpdateBanner"
                active: App.updateBanner.shown
                properties: ({
                        "banner": App.updateBanner
                    })
            }
            ViewSlot {
                id: referralBanner
                Layout.fillWidth: true
                view: "ReferralBanner"
                active: App.referrals.showBanner || referralBanner.filled
                properties: ({
                        "center": App.referrals
                    })
            }
            // The selected recording's pane, or the hero when nothing is
            // selected; both fill the same place below the banners, so the
            // column's layout never depends on which is shown.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                // One pane per detail model, so another recording gets a
                // fresh pane; a model is never handed to the pane of another.
                // The pane is compiled and made over the next frames: the
                // window (at start, the rail with the recordings) is drawn
                // without waiting for it, and moving through the list stays
                // quick.
                Item {
                    id: detailHolder
                    objectName: "detail"

                    readonly property bool filled: view.window.detail !== null

                    anchors.fill: parent
                    visible: filled

                    Repeater {
                        model: view.window.detail ? [view.window.detail] : []

                        delegate: Loader {
                            required property var modelData
                            // Asked for before the window's first frame.
                            property bool early: false

                            width: detailHolder.width
                            height: detailHolder.height
                            // A pane asked for before the window's first
                            // frame is made after it, in one go: made in
                            // slices beside that frame, it would slow it
                            // and still be finished only a dozen frames
                            // later. Later ones are made in slices, so that
                            // moving through the list never waits for a pane
                            // passed over.
                            active: firstFrame.drawn
                            asynchronous: !early
                            // An asynchronous pane is parented while it is
                            // still being made: shown half-built, its tab
                            // strip and reels would pop in and move what is
                            // under the pointer.
                            visible: status === Loader.Ready
                            // A pane still being made when its recording goes
                            // stops being made before its context goes; else
                            // the slices left would be made in a dead context.
                            Component.onDestruction: active = false
                            // The pane's words follow the window's switch.
                            Binding {
                                target: modelData
                                property: "autoContent"
                                value: App.sidebar.autoFindReels
                            }
                            Component.onCompleted: {
                                // Nothing waits for a hidden window's frame.
                                if (!view.Window.window || !view.Window.window.visible)
                                    firstFrame.drawn = true;
                                early = !firstFrame.drawn;
                                setSource("RecordingDetail.qml", {
                                        "detail": modelData
                                    });
                            }
                        }
                    }
                }
                ViewSlot {
                    objectName: "hero"
                    anchors.fill: parent
                    fillHeight: true
                    view: "EmptyChatView"
                    // Also while the selected recording's pane cannot be shown.
                    active: !detailHolder.filled
                    properties: ({
                            "folder": view.window.recordingsFolder,
                            "hasService": App.brandInterview.hasService,
                            "referrals": App.referrals
                        })
                }
            }
        }
    }

    // Whether the window has drawn a frame since this view was made.
    FirstFrame {
        id: firstFrame
    }

    // Made while a recording is about to be deleted.
    ViewSlot {
        view: "DeleteRecordingSheet"
        active: view.window.deleting !== null
        properties: ({
                "model": view.window.deleting
            })
    }

    ViewSlot {
        id: invite
        view: "InviteSheet"
        active: App.referrals.showInvite
        properties: ({
                "shown": true,
                "center": App.referrals
            })
        Connections {
            target: invite.item
            ignoreUnknownSignals: true
            function onDismissed() {
                App.referrals.showInvite = false;
            }
        }
    }

    Component.onCompleted: view.window.shown()
}
