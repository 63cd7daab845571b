import QtQuick
import QtQuick.Layouts
import Kestova

// The brand interview as a set-up step, in the wizard and in the settings
// window: the chat with the AI service in a fixed box (or, once the profile
// is saved and nothing was said here yet, the saved-profile state), the
// answer field, "Edit brand.md", "Start over" and the writing-style card.
// `ready` tells the host whether the brand profile is complete. A copy with
// no address for the service can't hold the interview: the step says so in
// place of the chat and may be passed; the interview waits in the settings.
// So it does while the service fails, under the chat that says how.
ColumnLayout {
    id: step

    required property BrandInterview interview
    property bool inSettings: false
    readonly property bool ready: interview.complete || !interview.hasService || interview.failing
    // The writing-style card's state, made with the step unless given.
    property WritingStyleCardModel styleCard: WritingStyleCardModel {}

    spacing: 16

    Component.onCompleted: interview.appear()

    StepHeader {
        Layout.fillWidth: true
        step: "brandInterview"
        inSettings: step.inSettings
        subtitle: "A short chat about you, your audience and how you talk. It becomes your brand profile and posting plan \u2014 the system writes like you, not like a bot."
    }

    StatusLine {
        objectName: "savedLine"
        Layout.fillWidth: true
        visible: step.interview.complete
        symbol: "image://symbol/checkmark.circle.fill/gold"
        color: Brand.gold
        text: "Brand profile saved. You can keep chatting to change answers, or continue."
    }

    StatusLine {
        objectName: "waitsInSettings"
        Layout.fillWidth: true
        visible: !step.inSettings && step.interview.failing && !step.interview.complete
        symbol: "image://symbol/gearshape/muted"
        color: Brand.muted
        text: "Continue now if you like; the interview waits for you in Settings \u2192 Brand."
    }

    Card {
        objectName: "noService"
        Layout.fillWidth: true
        visible: !step.interview.hasService

        Note {
            objectName: "noServiceText"
            width: parent.width
            size: 15
            color: Brand.muted
            text: step.inSettings
                  ? "This copy of Kestova isn't connected to the Kestova service that writes your brand profile, so the interview opens here once it is."
                  : "This copy of Kestova isn't connected to the Kestova service that writes your brand profile. Continue now; the interview waits for you in Settings \u2192 Brand."
        }
    }

    Rectangle {
        id: box

        objectName: "chatBox"
        visible: step.interview.hasService
        Layout.fillWidth: true
        Layout.preferredHeight: 400
        radius: 16
        color: Brand.card
        border.width: 1
        border.color: Brand.line
        clip: true

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 1
            spacing: 0

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Rectangle {
                    objectName: "savedProfile"
                    anchors.fill: parent
                    visible: step.interview.lines.length === 0 && step.interview.complete
                    color: Brand.bg
                    radius: 15

                    ColumnLayout {
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 36, 420)
                        spacing: 14

                        LogoMark {
                            Layout.alignment: Qt.AlignHCenter
                            size: 28
                        }
                        SerifTitle {
                            Layout.fillWidth: true
                            markup: "Your brand profile is saved."
                            size: 20
                            horizontalAlignment: Text.AlignHCenter
                        }
                        BrandText {
                            Layout.fillWidth: true
                            text: "Type below to change an answer, or say \u201Cstart over\u201D to redo the interview."
                            size: 14
                            color: Brand.faint
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }

                ChatTranscript {
                    objectName: "transcript"
                    anchors.fill: parent
                    visible: !(step.interview.lines.length === 0 && step.interview.complete)
                    inset: 18
                    chat: ChatLinesModel {
                        lines: step.interview.lines
                        busy: step.interview.busy
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Brand.line
            }

            ChatInput {
                objectName: "input"
                Layout.fillWidth: true
                Layout.margins: 12
                placeholder: "Your answer\u2026"
                busy: step.interview.busy
                onSend: text => step.interview.send(text, true)
            }
        }
    }

    RowLayout {
        spacing: 10

        QuietButton {
            objectName: "editProfile"
            text: "Edit brand.md"
            compact: true
            onClicked: step.interview.editProfile()
        }
        QuietButton {
            objectName: "startOver"
            visible: step.interview.hasService
            text: "Start over"
            compact: true
            enabled: !step.interview.busy
            onClicked: step.interview.startOver()
        }
    }

    WritingStyleCard {
        objectName: "writingStyle"
        Layout.fillWidth: true
        Layout.topMargin: 8
        model: step.styleCard
    }
}
