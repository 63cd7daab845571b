import QtQuick
import QtQuick.Layouts
import Kestova

// The last step of the wizard: what the program now does, what is in place
// (and the brand profile, where it still waits), and the two ways out,
// which both finish the wizard first. "Open Kestova" is the page's default
// button (the wizard's Return presses it).
ColumnLayout {
    id: completeStep

    property bool inSettings: false
    readonly property Item defaultButton: openKestova

    spacing: 20

    StepHeader {
        Layout.fillWidth: true
        step: "complete"
        inSettings: completeStep.inSettings
        subtitle: WizardSteps.completeSubtitle(App.brandInterview.hasService, App.sidebar.autoFindReels)
    }

    Card {
        Layout.fillWidth: true

        Repeater {
            model: ["Python, video tools and speech model installed",
                    "Kestova Recorder installed; recordings land in " + App.mainWindow.recordingsFolder,
                    "You'll tell people when you're recording"]

            StatusLine {
                required property string modelData
                width: parent.width
                symbol: "image://symbol/checkmark.circle.fill/gold"
                text: modelData
            }
        }
        // What the wizard let the user pass without doing.
        StatusLine {
            objectName: "brandWaits"
            width: parent.width
            visible: !App.brandInterview.complete
            symbol: "image://symbol/circle/faint"
            text: "Your brand profile waits for you in Settings \u2192 Brand"
        }
    }

    RowLayout {
        spacing: 12

        GoldButton {
            id: openKestova
            objectName: "openKestova"
            text: "Open Kestova"
            onClicked: {
                App.onboarding.finish();
                App.sidebar.refresh();
            }
        }
        QuietButton {
            objectName: "makeContent"
            text: "Make content from my latest recording"
            onClicked: {
                App.onboarding.finish();
                App.model.makeReelsFromLatest();
            }
        }
    }
}
