import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The sheet in which the user invites up to ten friends by e-mail and
// copies their personal link. Its state lives only while it is shown;
// Escape is Cancel (or Done once something was sent).
Sheet {
    id: sheet

    property ReferralCenter center: null

    objectName: "inviteSheet"
    padding: 32
    contentWidth: 496

    InviteSheetModel {
        id: invite
        objectName: "inviteModel"
        center: sheet.center
    }

    Component.onCompleted: invite.shown()

    ColumnLayout {
        width: 496
        spacing: 16

        Eyebrow {
            text: "Invite friends"
        }
        SerifTitle {
            Layout.fillWidth: true
            markup: "Share *Kestova*"
            size: 30
        }
        Note {
            objectName: "intro"
            Layout.fillWidth: true
            size: 15
            color: Brand.muted
            text: "They get 25% off their first year. You get a free month for each friend who joins. "
                  + "I send each friend one short email from me, mentioning you, and nothing after that."
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            BrandText {
                text: "Email addresses"
                size: 13
                weight: Font.DemiBold
            }
            TextArea {
                id: emails

                readonly property real lineHeight: Math.ceil(emailMetrics.height)

                objectName: "emails"
                focus: true
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(5, Math.max(2, lineCount)) * lineHeight + topPadding + bottomPadding
                leftPadding: 14
                rightPadding: 14
                topPadding: 11
                bottomPadding: 11
                wrapMode: TextEdit.Wrap
                font.family: BrandFonts.sansFamily
                font.pixelSize: 15
                color: Brand.text
                placeholderText: "ana@example.com, ben@example.com"
                placeholderTextColor: Brand.faint
                selectionColor: Brand.tint(Brand.gold, 0.4)
                selectedTextColor: Brand.text
                enabled: !invite.busy
                text: invite.emails
                onTextChanged: if (text !== invite.emails) invite.emails = text
                Accessible.name: "Email addresses"
                KeyNavigation.tab: note
                KeyNavigation.priority: KeyNavigation.BeforeItem

                background: Rectangle {
                    radius: 10
                    color: Brand.bg2
                    border.width: 1
                    border.color: emails.activeFocus ? Brand.tint(Brand.gold, 0.7) : Brand.line2
                }

                FontMetrics {
                    id: emailMetrics
                    font: emails.font
                }
            }
            Note {
                objectName: "checkLine"
                Layout.fillWidth: true
                size: invite.checkLineIsWarning ? 13 : 12
                color: invite.checkLineIsWarning ? Brand.gold2 : Brand.faint
                text: invite.checkLine
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            BrandText {
                text: "Personal note (optional)"
                size: 13
                weight: Font.DemiBold
            }
            BrandField {
                id: note
                objectName: "note"
                Layout.fillWidth: true
                placeholderText: "One line, e.g. This is what I use for my LinkedIn videos."
                enabled: !invite.busy
                text: invite.note
                onTextEdited: invite.note = text
                Accessible.name: "Personal note"
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            BrandText {
                text: "Your name"
                size: 13
                weight: Font.DemiBold
            }
            BrandField {
                objectName: "name"
                Layout.fillWidth: true
                placeholderText: "Your name, as your friends know you"
                enabled: !invite.busy
                text: invite.name
                onTextEdited: invite.name = text
                Accessible.name: "Your name"
            }
        }

        Rectangle {
            objectName: "results"
            Layout.fillWidth: true
            visible: invite.results.length > 0
            implicitHeight: resultRows.implicitHeight + 28
            radius: 12
            color: Brand.bg2

            ColumnLayout {
                id: resultRows

                x: 14
                y: 14
                width: parent.width - 28
                spacing: 6

                Repeater {
                    model: invite.results

                    delegate: RowLayout {
                        required property var modelData
                        required property int index

                        objectName: "result" + index
                        Layout.fillWidth: true
                        spacing: 10

                        Item {
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 14
                            Image {
                                anchors.centerIn: parent
                                source: "image://symbol/" + (modelData.sent ? "checkmark.circle.fill/gold"
                                                                            : "minus.circle/faint")
                                sourceSize: Qt.size(14, 14)
                            }
                        }
                        TextEdit {
                            objectName: "email"
                            Layout.fillWidth: true
                            text: modelData.email
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            color: Brand.text
                            font.family: BrandFonts.sansFamily
                            font.pixelSize: 13
                        }
                        BrandText {
                            objectName: "label"
                            text: modelData.label
                            size: 13
                            color: modelData.sent ? Brand.text : Brand.faint
                        }
                    }
                }
            }
        }

        StatusLine {
            objectName: "error"
            Layout.fillWidth: true
            visible: invite.error !== ""
            symbol: "image://symbol/exclamationmark.triangle.fill/gold2"
            color: Brand.gold2
            text: invite.error
        }

        ColumnLayout {
            objectName: "linkGroup"
            Layout.fillWidth: true
            visible: invite.hasLink
            spacing: 8

            BrandText {
                text: "Or share your personal link"
                size: 13
                weight: Font.DemiBold
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                // One line, cut in the middle where it is too long; the whole
                // link while the field has the focus, to be selected.
                TextInput {
                    id: linkField
                    objectName: "link"
                    Layout.fillWidth: true
                    Accessible.name: invite.link
                    text: activeFocus ? invite.link : linkMetrics.elidedText
                    readOnly: true
                    selectByMouse: true
                    clip: true
                    color: Brand.muted
                    font.family: "monospace"
                    font.pixelSize: 12

                    TextMetrics {
                        id: linkMetrics
                        font: linkField.font
                        text: invite.link
                        elide: Qt.ElideMiddle
                        elideWidth: linkField.width
                    }
                }
                QuietButton {
                    objectName: "copyLink"
                    compact: true
                    text: invite.copied ? "Copied" : "Copy link"
                    onClicked: invite.copyLink()
                }
            }
            Note {
                objectName: "remaining"
                Layout.fillWidth: true
                size: 13.5
                text: invite.linkNote
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Note {
                Layout.fillWidth: true
                size: 12
                text: "Addresses you enter are sent to Kestova only to send the invitation."
            }
            QuietButton {
                objectName: "close"
                compact: true
                text: invite.closeText
                onClicked: sheet.dismiss()
            }
            GoldButton {
                objectName: "send"
                compact: true
                text: "Send invites"
                enabled: invite.canSend
                onClicked: invite.send()
            }
            Spinner {
                objectName: "spinner"
                visible: invite.busy
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
            }
        }
    }
}
