import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import QtMultimedia
import Kestova

// A player's picture, letterboxed on black with rounded corners, and our
// controls: `Floating` (a bar over the picture while the pointer is on it or
// playback is paused), `Inline` (the bar always shown), `Minimal` (a play
// button alone) or `None`. The bar has play/pause, a scrubber, the times and
// full screen. The view shows `controller`'s player; giving it another
// controller moves the picture, the same one changes nothing. The view is a
// stop of the keyboard's Tab (Space or Return plays and pauses); while the
// keys are in it or in its bar, the bar shows, so that Tab goes on through
// its controls.
Item {
    id: view

    enum Controls {
        None,
        Inline,
        Floating,
        Minimal
    }

    required property PlayerController controller
    property int controls: PlayerView.Floating
    // The colour around the view, painted over the picture's corners (no
    // shader rounds them, so that the software renderer draws the same).
    property color surroundColor: Brand.bg
    property bool fullScreen: false
    // The turn that stands the picture upright (VideoOutput's orientation).
    property int orientation: 0

    readonly property QtObject player: controller ? controller.player : null
    readonly property bool playing: player !== null && player.playbackState === MediaPlayer.PlayingState
    // The keyboard is on the view (not given by a click) or on its bar.
    readonly property bool keysInside: (activeFocus && !focusClicked) || playPauseButton.visualFocus
        || scrubber.visualFocus || fullScreenButton.visualFocus
    readonly property bool barShown: controls === PlayerView.Inline
        || (controls === PlayerView.Floating && (pointer.containsMouse || !playing || scrubber.pressed || keysInside))
    // The view's focus came from a click on the picture (for Space), not
    // from the keyboard.
    property bool focusClicked: false
    // The controller whose player draws into this view.
    property PlayerController shown: null

    function show(next) {
        if (next === shown)
            return;
        if (shown && shown.videoOutput === output)
            shown.videoOutput = null;
        shown = next;
        if (next)
            next.videoOutput = output;
    }

    function togglePlayback() {
        if (!player)
            return;
        if (playing)
            player.pause();
        else
            player.play();
    }

    implicitWidth: 320
    implicitHeight: 180
    activeFocusOnTab: true
    Accessible.role: Accessible.Animation
    Accessible.name: "Video player"
    Keys.onSpacePressed: togglePlayback()
    Keys.onReturnPressed: togglePlayback()
    Keys.onEnterPressed: togglePlayback()
    onActiveFocusChanged: if (!activeFocus)
        focusClicked = false

    onControllerChanged: show(controller)
    Component.onCompleted: show(controller)
    Component.onDestruction: show(null)

    // The picture and the controls; they move to the full-screen window and back.
    Item {
        id: stage

        parent: fullScreenWindow.item ? fullScreenWindow.item.contentItem : view
        anchors.fill: parent
        clip: true

        Rectangle {
            anchors.fill: parent
            color: "black"
        }

        VideoOutput {
            id: output

            objectName: "videoOutput"
            anchors.fill: parent
            fillMode: VideoOutput.PreserveAspectFit
            orientation: view.orientation
        }

        // A ring in the surrounding colour whose inner edge has the corner
        // radius 12: it covers the picture's corners; `clip` keeps it inside.
        Rectangle {
            readonly property int ring: 12

            objectName: "cornerMask"
            visible: !view.fullScreen
            anchors.fill: parent
            anchors.margins: -ring
            radius: 12 + ring
            color: "transparent"
            border.width: ring
            border.color: view.surroundColor
        }

        MouseArea {
            id: pointer

            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            onClicked: {
                view.focusClicked = true;
                view.forceActiveFocus();
            }
            onDoubleClicked: view.fullScreen = !view.fullScreen
        }

        // Minimal: one round play/pause button in the middle.
        RoundButton {
            objectName: "centrePlayButton"
            anchors.centerIn: parent
            visible: view.controls === PlayerView.Minimal
            width: 48
            height: 48
            Accessible.name: view.playing ? "Pause" : "Play"
            onClicked: view.togglePlayback()
            contentItem: PlaybackGlyph {
                playing: view.playing
            }
            background: Rectangle {
                radius: width / 2
                color: Brand.tint("black", 0.55)
            }
        }

        Rectangle {
            id: bar

            objectName: "playerBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            height: 40
            radius: 10
            color: Brand.tint(Brand.bg, 0.78)
            border.width: 1
            border.color: Brand.tint(Brand.line2, 0.8)
            opacity: view.barShown ? 1 : 0
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation {
                    duration: 150
                }
            }

            Row {
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                spacing: 8

                BarButton {
                    id: playPauseButton
                    objectName: "playPauseButton"
                    Accessible.name: view.playing ? "Pause" : "Play"
                    onClicked: view.togglePlayback()
                    contentItem: PlaybackGlyph {
                        playing: view.playing
                    }
                }

                Text {
                    id: times

                    objectName: "times"
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.player ? view.controller.timeText(view.player.position / 1000) + " / "
                                            + view.controller.timeText(view.player.duration / 1000) : ""
                    textFormat: Text.PlainText
                    color: Brand.muted
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 12
                }

                Slider {
                    id: scrubber

                    objectName: "scrubber"
                    width: Math.max(0, parent.width - x - fullScreenButton.width - parent.spacing)
                    height: parent.height
                    from: 0
                    to: view.player ? Math.max(view.player.duration, 1) : 1
                    value: view.player ? view.player.position : 0
                    enabled: view.player !== null && view.player.seekable
                    // The arrows step five seconds.
                    stepSize: 5000
                    Accessible.name: "Position"
                    onMoved: view.player.position = value

                    background: Rectangle {
                        x: scrubber.leftPadding
                        y: scrubber.topPadding + scrubber.availableHeight / 2 - height / 2
                        width: scrubber.availableWidth
                        height: 3
                        radius: 1.5
                        color: Brand.line2

                        Rectangle {
                            width: scrubber.visualPosition * parent.width
                            height: parent.height
                            radius: parent.radius
                            color: Brand.gold
                        }
                    }
                    handle: Rectangle {
                        x: scrubber.leftPadding + scrubber.visualPosition * (scrubber.availableWidth - width)
                        y: scrubber.topPadding + scrubber.availableHeight / 2 - height / 2
                        width: 12
                        height: 12
                        radius: 6
                        color: scrubber.pressed ? Brand.gold2 : Brand.text

                        FocusRing {
                            shown: scrubber.visualFocus
                            controlRadius: 6
                        }
                    }
                }

                BarButton {
                    id: fullScreenButton

                    objectName: "fullScreenButton"
                    Accessible.name: view.fullScreen ? "Exit Full Screen" : "Full Screen"
                    onClicked: view.fullScreen = !view.fullScreen
                    contentItem: Image {
                        fillMode: Image.Pad
                        sourceSize: Qt.size(14, 14)
                        source: "image://symbol/" + (view.fullScreen ? "arrow.down.right.and.arrow.up.left"
                                                                     : "arrow.up.left.and.arrow.down.right")
                                + "/text"
                    }
                }
            }
        }
    }

    // The view's own ring: outside the picture, so never over it.
    FocusRing {
        shown: view.activeFocus && !view.focusClicked
        controlRadius: 12
    }

    // Full screen: a window made only while it is shown; the stage above
    // moves into it and back.
    Loader {
        id: fullScreenWindow

        active: view.fullScreen

        sourceComponent: Window {
            title: "Video"
            color: "black"
            Component.onCompleted: showFullScreen()
            onClosing: view.fullScreen = false

            Shortcut {
                sequence: "Escape"
                onActivated: view.fullScreen = false
            }
        }
    }

    // A button of the bar: Space or Return presses it.
    component BarButton: AbstractButton {
        id: barButton

        width: 28
        height: parent.height
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Item {
            FocusRing {
                shown: barButton.visualFocus
                controlRadius: 6
                offset: -1
            }
        }
    }

    component PlaybackGlyph: Image {
        property bool playing: false

        fillMode: Image.Pad
        sourceSize: Qt.size(16, 16)
        source: "image://symbol/" + (playing ? "pause.fill" : "play.fill") + "/text"
    }
}
