import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The scrolling page of a set-up step, shared by the wizard and the
// settings window: the view of `step` (a wizard step's or a settings
// section's id), made afresh whenever `step` changes, so that its own state
// starts over. `ready` is the shown view's; the settings window ignores it.
ScrollView {
    id: scroller

    property string step
    property bool inSettings: false
    property real maximumWidth: 720
    property real sidePadding: 64
    property real pageTop: 72
    property real pageBottom: 48
    property bool centred: false
    readonly property bool ready: page.item !== null && page.item.ready === true
    readonly property Item view: page.item

    contentWidth: availableWidth
    contentHeight: page.height + pageTop + pageBottom
    clip: true
    // The brand's own bar at the page's edge, in place of the style's.
    ScrollBar.vertical.policy: ScrollBar.AlwaysOff

    // The keys reach every control of a long page.
    FocusInView {
        parent: scroller
        flickable: scroller.contentItem
    }

    BrandScrollBar {
        objectName: "pageScrollBar"
        parent: scroller
        target: scroller.contentItem
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
    }

    // Each step's view, by the ids of the wizard and of the settings window.
    readonly property var views: ({
        "updates": updates, "systemCheck": systemCheck, "recorder": recorder, "brandInterview": brand,
        "brand": brand, "videoStyle": videoStyle, "buffer": buffer, "consent": consent, "complete": complete
    })

    Loader {
        id: page

        objectName: "page"
        readonly property real columnWidth: Math.min(scroller.maximumWidth,
                                                     scroller.availableWidth - 2 * scroller.sidePadding)
        x: scroller.centred ? (scroller.availableWidth - columnWidth) / 2 : scroller.sidePadding
        y: scroller.pageTop
        width: columnWidth
        sourceComponent: scroller.views[scroller.step] ?? null
    }

    Component {
        id: updates
        UpdatesStep {
            inSettings: scroller.inSettings
        }
    }
    Component {
        id: systemCheck
        // Its check belongs to the page host: the view's own id is not yet
        // known while its required check is made.
        SystemCheckStep {
            check: App.newSystemCheck(scroller)
            inSettings: scroller.inSettings
        }
    }
    Component {
        id: recorder
        RecorderStep {
            inSettings: scroller.inSettings
        }
    }
    Component {
        id: brand
        BrandInterviewStep {
            interview: App.brandInterview
            inSettings: scroller.inSettings
        }
    }
    Component {
        id: videoStyle
        VideoStyleStep {
            inSettings: scroller.inSettings
            viewport: Qt.rect(0, scroller.contentItem.contentY - page.y, width, scroller.height)
        }
    }
    Component {
        id: buffer
        BufferStep {
            inSettings: scroller.inSettings
        }
    }
    Component {
        id: consent
        ConsentStep {
            inSettings: scroller.inSettings
        }
    }
    Component {
        id: complete
        CompleteStep {
            inSettings: scroller.inSettings
        }
    }
}
