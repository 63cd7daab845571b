import QtQuick
import QtQuick.Layouts
import Kestova

// The first-run wizard: the system check, and Continue once everything is
// ready, which finishes the wizard.
Item {
    id: view

    objectName: "onboarding"

    readonly property SystemCheck check: App.wizardCheck
    readonly property bool ready: step.ready

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(560, view.width - 80)
        spacing: 20

        SystemCheckStep {
            id: step

            Layout.fillWidth: true
            check: view.check
        }
        QuietButton {
            objectName: "continue"
            text: "Continue"
            enabled: view.ready
            onClicked: App.onboarding.complete()
        }
    }
}
