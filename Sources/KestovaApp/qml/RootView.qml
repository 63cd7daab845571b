import QtQuick
import Kestova

// The wizard until it is finished (or while it is opened again), else the
// recordings. Each time it is shown it runs the start-up task.
Item {
    id: root

    readonly property bool showsContent: App.onboarding.onboardingComplete && !App.onboarding.reopened

    // By file, so that only the view shown is compiled at start.
    Loader {
        id: content
        anchors.fill: parent
        focus: true
        source: root.showsContent ? "ContentView.qml" : "OnboardingView.qml"
    }

    Component.onCompleted: App.launch.rootShown()
}
