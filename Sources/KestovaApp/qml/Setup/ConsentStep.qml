import QtQuick
import QtQuick.Layouts
import Kestova

// The recording-consent step: a line to say on calls and the user's word
// that they tell people. Ready while the box is ticked; the tick lasts and
// is the same in the wizard and in the settings window.
ColumnLayout {
    id: consentStep

    property bool inSettings: false
    property bool ready: model.acknowledged
    readonly property ConsentStepModel model: App.newConsentStep(consentStep)

    spacing: 20

    StepHeader {
        Layout.fillWidth: true
        step: "consent"
        inSettings: consentStep.inSettings
        subtitle: "Recording only captures your own camera and microphone. But the other person is still on the call, so let them know."
    }

    Card {
        Layout.fillWidth: true

        Eyebrow {
            text: "Suggested line"
        }
        TextEdit {
            objectName: "line"
            width: parent.width
            text: "\u201c" + consentStep.model.line + "\u201d"
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Brand.text
            font.family: BrandFonts.serifFamily
            font.pixelSize: 24
        }
        QuietButton {
            objectName: "copyLine"
            compact: true
            text: "Copy line"
            onClicked: consentStep.model.copyLine()
        }
    }

    BrandToggle {
        objectName: "acknowledged"
        text: "I'll let people know when I'm recording"
        checked: consentStep.model.acknowledged
        onToggled: consentStep.model.acknowledged = checked
    }
    // The answer, when it couldn't be saved.
    StatusLine {
        objectName: "saveProblem"
        Layout.fillWidth: true
        visible: consentStep.model.saveProblem !== ""
        symbol: "image://symbol/exclamationmark.triangle.fill/gold2"
        text: consentStep.model.saveProblem
    }
}
