import QtQuick
import QtQuick.Layouts
import Kestova

// The first-run wizard: the system check, and Continue once everything is
// ready, which finishes the wizard. The step takes the height it needs, up
// to the window's; beyond that its content scrolls above its buttons.
Item {
    id: view

    objectName: "onboarding"

    readonly property SystemCheck check: App.wizardCheck
    readonly property bool ready: step.ready

    SystemCheckStep {
        id: step

        anchors.centerIn: parent
        width: Math.min(560, view.width - 80)
        height: Math.min(implicitHeight, view.height - 64)
        check: view.check

        QuietButton {
            objectName: "continue"
            text: "Continue"
            enabled: view.ready
            onClicked: App.onboarding.finish()
        }
    }
}
