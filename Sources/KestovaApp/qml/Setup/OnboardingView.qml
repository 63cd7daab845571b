import QtQuick
import QtQuick.Layouts
import Kestova

// The first-run wizard: the rail of the eight steps, the current step's
// page (scrolling) and a footer with Back and Continue. Continue is
// enabled while the page says it is ready; Return presses it. Reopened from
// the main window, every step can be opened and "Close settings" returns.
FocusScope {
    id: view

    objectName: "onboarding"

    readonly property bool ready: page.ready
    readonly property string current: App.onboarding.current

    focus: true

    // Continue is the window's default action: while it may be pressed,
    // Return presses it wherever the keyboard focus is in the wizard, a
    // focused button included; only a control that keeps Return for itself
    // (a text area breaks the line, the chat field sends) takes it first.
    // While Continue can't be pressed a focused button takes Return as
    // Space. A sheet or menu over the wizard holds the focus outside this
    // scope, so Return stays theirs.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: view.activeFocus && continueButton.visible && continueButton.enabled
        onActivated: App.onboarding.advance()
    }
    // The last page has no Continue but a default button of its own: Return
    // presses it from wherever the focus is that doesn't take Return (a
    // focused button presses itself).
    readonly property Item pageDefault: page.view && page.view.defaultButton ? page.view.defaultButton : null
    function pressPageDefault(event) {
        event.accepted = !continueButton.visible && pageDefault !== null && pageDefault.enabled;
        if (event.accepted)
            pageDefault.clicked();
    }
    Keys.onReturnPressed: event => pressPageDefault(event)
    Keys.onEnterPressed: event => pressPageDefault(event)

    Rectangle {
        anchors.fill: parent
        color: Brand.bg
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "rail"
            Layout.preferredWidth: 240
            Layout.fillHeight: true
            color: Brand.bg2

            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 44
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.bottomMargin: 16
                spacing: 2

                Wordmark {
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.bottomMargin: 34
                    subtitle: App.onboarding.reopened ? "Settings" : "Setup"
                }

                Repeater {
                    model: rail

                    Rectangle {
                        id: row

                        required property int index
                        required property string step
                        required property int position
                        required property string title
                        required property string stepState
                        required property bool openable
                        required property string accessibleName
                        readonly property string rowState: stepState

                        objectName: "rail-" + step
                        Layout.fillWidth: true
                        implicitHeight: line.implicitHeight + 18
                        radius: 10
                        color: rowState === "current" ? Brand.goldSoft : "transparent"
                        Accessible.role: Accessible.Button
                        Accessible.name: accessibleName
                        Accessible.onPressAction: rail.open(index)

                        RowLayout {
                            id: line
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            spacing: 12

                            Rectangle {
                                objectName: "marker"
                                Layout.preferredWidth: 22
                                Layout.preferredHeight: 22
                                radius: 11
                                border.width: 1.2
                                border.color: row.rowState === "done" ? Qt.rgba(Brand.text.r, Brand.text.g, Brand.text.b, 0.5)
                                              : row.rowState === "current" ? Brand.gold : Brand.line2
                                color: row.rowState === "current" ? Brand.gold : "transparent"

                                Image {
                                    anchors.centerIn: parent
                                    visible: row.rowState === "done"
                                    sourceSize: Qt.size(10, 10)
                                    source: "image://symbol/checkmark/text"
                                }
                                Text {
                                    anchors.centerIn: parent
                                    visible: row.rowState !== "done"
                                    text: row.position
                                    color: row.rowState === "current" ? Brand.goldInk : Brand.faint
                                    font.family: BrandFonts.sansFamily
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                }
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: row.rowState === "notStarted" ? Brand.faint : Brand.text
                                font.family: BrandFonts.sansFamily
                                font.pixelSize: 14
                                font.weight: row.rowState === "current" ? Font.DemiBold : Font.Medium
                            }
                        }

                        TapHandler {
                            enabled: row.openable
                            onTapped: rail.open(row.index)
                        }
                    }
                }

                Item {
                    Layout.fillHeight: true
                }

                QuietButton {
                    objectName: "closeSettings"
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    Layout.bottomMargin: 8
                    visible: App.onboarding.reopened
                    text: "Close settings"
                    onClicked: App.onboarding.reopened = false
                }
            }

            OnboardingRailModel {
                id: rail
                onboarding: App.onboarding
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Brand.line
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Said once, over every step: what is chosen here can't be
            // saved, and why. Made with the wizard, as it shows from the
            // start or not at all. Above the column rather than in it: a
            // layout keeps the height it first measured for a card whose
            // sentences wrap later, and cut its foot off.
            UnwritablePreferencesBanner {
                id: unwritablePreferences

                objectName: "unwritablePreferences"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 16
                visible: App.unwritablePreferences.shown
                banner: App.unwritablePreferences
            }

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.top: unwritablePreferences.visible ? unwritablePreferences.bottom : parent.top
                anchors.topMargin: unwritablePreferences.visible ? 16 : 0
                spacing: 0

                StepPage {
                    id: page
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    step: view.current
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Brand.line
                }

                // Why the step just taken won't be remembered, over Continue.
                StatusLine {
                    objectName: "stepSaveProblem"
                    Layout.fillWidth: true
                    Layout.leftMargin: 28
                    Layout.rightMargin: 28
                    Layout.topMargin: 14
                    visible: text !== ""
                    symbol: "image://symbol/exclamationmark.triangle.fill/gold2"
                    text: App.onboarding.saveProblem
                }

                RowLayout {
                    objectName: "footer"
                    Layout.fillWidth: true
                    Layout.leftMargin: 28
                    Layout.rightMargin: 28
                    Layout.topMargin: 18
                    Layout.bottomMargin: 18

                    QuietButton {
                        objectName: "back"
                        visible: view.current !== "updates"
                        text: "Back"
                        onClicked: App.onboarding.back()
                    }
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: continueButton.implicitHeight
                    }
                    GoldButton {
                        id: continueButton

                        objectName: "continue"
                        visible: view.current !== "complete"
                        enabled: view.ready
                        text: "Continue"
                        onClicked: App.onboarding.advance()
                    }
                }
            }
        }
    }
}
