import QtQuick
import QtQuick.Layouts
import Kestova

// The last step of the wizard: what is in place, and the two ways out,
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
        subtitle: "Kestova Content System is ready to turn your calls into reels and posts. Your next call is already content."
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
                symbol: "image://symbol/checkmark.circle.fill/" + Brand.gold
                text: modelData
            }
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
