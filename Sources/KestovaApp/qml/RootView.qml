import QtQuick
import Kestova

// The wizard until it is finished (or while it is opened again), else the
// recordings. Each time it is shown it runs the start-up task.
Item {
    id: root

    readonly property bool showsContent: App.onboarding.onboardingComplete && !App.onboarding.reopened

    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: root.showsContent ? contentView : onboardingView
    }

    Component {
        id: contentView
        ContentView {
        }
    }
    Component {
        id: onboardingView
        OnboardingView {
        }
    }

    Component.onCompleted: App.launch.rootShown()
}
