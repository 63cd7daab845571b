import QtQuick
import Kestova

// The wizard until it is finished (or while it is opened again), else the
// recordings. Each time it is made it runs the start-up task.
Item {
    id: root

    readonly property bool showsContent: App.onboarding.onboardingComplete && !App.onboarding.reopened

    // By file, so that only the view shown is compiled at start.
    Loader {
        id: content
        anchors.fill: parent
        focus: true
        source: root.showsContent ? "ContentView.qml" : "../Setup/OnboardingView.qml"
    }

    // The start-up task (the agents' checks, settings sync, the update check,
    // the background set-up) runs once the window has drawn its first frame,
    // so that the window is not kept waiting by it; at once when the window
    // stays hidden (a start in the background). It waits one turn more,
    // behind the selected recording's pane, which is made at that same
    // frame: the task starts threads, and a thread can't start while the
    // media backend's libraries are being loaded for the pane's player (the
    // dynamic loader's lock), so that the pane was made only after them.
    FirstFrame {
        id: firstFrame
        onDrawnChanged: Qt.callLater(App.launch.rootShown)
    }

    Component.onCompleted: {
        if (App.launch.background)
            firstFrame.drawn = true;
    }
}
