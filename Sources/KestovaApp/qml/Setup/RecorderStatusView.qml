import QtQuick
import QtQuick.Layouts
import Kestova

// The recorder's chip at the foot of the recordings sidebar: on or off,
// why, and the action that helps. Showing it starts the recorder's
// 2-second refresh.
ColumnLayout {
    id: view

    readonly property RecorderStepModel model: App.newRecorderStep(view)

    spacing: 6
    Component.onCompleted: model.appear()

    Chip {
        objectName: "chip"
        text: view.model.chipText
        // Gold while it runs but needs the user, as its own status says.
        dot: view.model.chipAttention ? Brand.gold2 : view.model.chipOn ? Brand.red : Brand.faint

        HoverHandler {
            id: hover
        }
        HoverHelp {
            objectName: "chipHelp"
            shown: hover.hovered
            text: view.model.chipHelp
        }
    }
    Note {
        objectName: "chipNote"
        Layout.fillWidth: true
        visible: text !== ""
        size: 13.5
        wrapMode: Text.Wrap
        text: view.model.chipNote
    }
    Row {
        visible: view.model.chipAction !== ""
        spacing: 8

        LinkButton {
            objectName: "chipAction"
            enabled: !view.model.busy
            text: view.model.chipAction === "start" ? "Start recorder now" : "Copy command"
            onClicked: view.model.chipAction === "start" ? view.model.fix() : view.model.copyCommand()
        }
        Spinner {
            anchors.verticalCenter: parent.verticalCenter
            visible: view.model.busy && view.model.chipAction === "start"
        }
    }
    Note {
        objectName: "chipError"
        Layout.fillWidth: true
        visible: text !== ""
        size: 13.5
        wrapMode: Text.Wrap
        text: view.model.chipError
    }
}
