import QtQuick

// Sets `drawn` once the window it is in has swapped a frame after it was
// made, and keeps it. Its owner may set it itself for a window that stays
// hidden: such a window draws nothing, and nothing should wait for it.
Item {
    id: watch

    property bool drawn: false

    Connections {
        target: watch.Window.window
        enabled: !watch.drawn
        function onFrameSwapped() {
            watch.drawn = true;
        }
    }
}
