import QtQuick
import QtQuick.Layouts
import Kestova

// The video style screen as a set-up step, in the wizard and unchanged on
// the settings window's "Video style" page. It asks nothing of the user:
// `ready` turns true as soon as it is shown. `viewport` is the part of the
// step its host shows, in the step's coordinates.
ColumnLayout {
    id: styleStep

    property bool inSettings: false
    property bool ready: false
    property rect viewport: Qt.rect(0, 0, width, 100000)

    // The screen's model; made with the screen unless given.
    property alias model: screen.model

    objectName: "videoStyleStep"
    spacing: 20

    Component.onCompleted: ready = true

    StepHeader {
        Layout.fillWidth: true
        step: "videoStyle"
        inSettings: styleStep.inSettings
        subtitle: "How your reels are framed, titled and captioned, and the rules your clips are cut by. The defaults are the proven look; change them whenever you like."
    }
    VideoStyleView {
        id: screen
        Layout.fillWidth: true
        viewport: Qt.rect(0, styleStep.viewport.y - y, width, styleStep.viewport.height)
    }
}
