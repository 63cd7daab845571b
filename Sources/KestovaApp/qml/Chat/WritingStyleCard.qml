import QtQuick
import QtQuick.Layouts
import Kestova

// How the user writes, for every post: the style text, "Save", "Rewrite
// with AI" from the text and optional example posts, and the last outcome.
ColumnLayout {
    id: card

    // Its own state, made with the card unless given.
    property WritingStyleCardModel model: WritingStyleCardModel {}

    spacing: 10

    Eyebrow {
        Layout.fillWidth: true
        text: "Writing style"
    }
    Note {
        Layout.fillWidth: true
        size: 12.5
        text: "How you write: tone, sentence length, words you use or avoid, emoji yes or no, a few of your posts. Posts are written in this style."
    }
    BrandTextArea {
        id: style

        objectName: "style"
        Layout.fillWidth: true
        minimumLines: 7
        maximumLines: 14
        textArea.font.pixelSize: 13
        fill: Brand.card
        borderColor: Brand.line
        text: card.model.text
        onTextChanged: card.model.text = text
    }

    BrandText {
        visible: card.model.showExamples
        text: "Paste a few posts you wrote (optional)"
        size: 12
        color: Brand.faint
    }
    BrandTextArea {
        id: examples

        objectName: "examples"
        Layout.fillWidth: true
        visible: card.model.showExamples
        minimumLines: 5
        maximumLines: 12
        textArea.font.pixelSize: 13
        fill: Brand.card
        borderColor: Brand.line
        text: card.model.examples
        onTextChanged: card.model.examples = text
    }

    RowLayout {
        spacing: 10

        QuietButton {
            objectName: "save"
            text: "Save"
            compact: true
            onClicked: card.model.save()
        }
        QuietButton {
            objectName: "rewrite"
            text: card.model.busy ? "Rewriting\u2026" : "Rewrite with AI"
            compact: true
            enabled: card.model.canRewrite
            onClicked: card.model.rewrite()
        }
        LinkButton {
            objectName: "toggleExamples"
            text: card.model.showExamples ? "Hide examples" : "Add example posts"
            onClicked: card.model.showExamples = !card.model.showExamples
        }
        BrandText {
            objectName: "status"
            Layout.fillWidth: true
            visible: card.model.status !== ""
            text: card.model.status
            size: 12
            color: Brand.faint
            wrapMode: Text.Wrap
        }
    }
}
