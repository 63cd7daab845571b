import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The schedule sheet: how automatic posting stands, a plan of the drafts
// waiting in Buffer and its confirmation, a pass on request, and the
// settings. Every value and decision comes from its model, made afresh for
// each presentation. The keys start on Done, ringed; Done and Return (unless
// a button has the keys) close it.
Sheet {
    id: sheet

    property ScheduleSheetModel model: ScheduleSheetModel {
    }
    readonly property url warningSymbol: "image://symbol/exclamationmark.triangle.fill/gold2"

    objectName: "scheduleSheet"
    padding: 0
    contentWidth: 560
    contentHeight: 620
    firstFocus: done

    component SheetText: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        font.family: BrandFonts.sansFamily
        font.pixelSize: 13
        color: Brand.text
        wrapMode: Text.Wrap
    }

    component Stepper: RowLayout {
        id: stepper

        property string label
        property int which

        spacing: 10

        // One line: a wrapping label would give the row a height that its
        // neighbours don't expect, so the buttons would overlap them.
        SheetText {
            text: stepper.label
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
        QuietButton {
            objectName: "stepDown"
            compact: true
            text: "\u2212"
            Accessible.name: "Decrease"
            onClicked: sheet.model.step(stepper.which, -1)
        }
        QuietButton {
            objectName: "stepUp"
            compact: true
            text: "+"
            Accessible.name: "Increase"
            onClicked: sheet.model.step(stepper.which, 1)
        }
    }

    // The keys reach every setting below the view.
    FocusInView {
        flickable: scroll.contentItem
    }

    ColumnLayout {
        id: content

        width: 560
        height: 620
        spacing: 0
        focus: true
        Keys.onReturnPressed: sheet.dismiss()
        Keys.onEnterPressed: sheet.dismiss()

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 24
            spacing: 8

            SerifTitle {
                markup: "*Schedule*"
                size: 28
                color: Brand.text
                Layout.alignment: Qt.AlignBaseline
            }
            Item {
                Layout.fillWidth: true
            }
            QuietButton {
                objectName: "syncButton"
                compact: true
                text: sheet.model.syncTitle
                enabled: !sheet.model.running
                onClicked: sheet.model.runNow()
            }
            QuietButton {
                objectName: "planButton"
                compact: true
                text: sheet.model.planTitle
                enabled: sheet.model.planEnabled
                onClicked: sheet.model.makePlan()
            }
            GoldButton {
                id: done
                objectName: "doneButton"
                compact: true
                text: "Done"
                onClicked: sheet.dismiss()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Brand.line
        }

        ScrollView {
            id: scroll

            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            ColumnLayout {
                x: 24
                y: 24
                width: scroll.availableWidth - 48
                spacing: 20

                SheetText {
                    objectName: "summary"
                    text: sheet.model.summary
                    font.pixelSize: 14
                }

                Note {
                    Layout.fillWidth: true
                    size: 12.5
                    text: "Approved reels go to Buffer as drafts, and the app keeps their status in sync. Nothing is scheduled until you press Schedule drafts: the app plans each draft into a free time from your Buffer posting schedule, shows you the plan, and sends only when you confirm."
                }

                ColumnLayout {
                    objectName: "outcome"
                    Layout.fillWidth: true
                    visible: sheet.model.hasOutcome
                    spacing: 6

                    Eyebrow {
                        text: sheet.model.outcomeTitle
                    }
                    Repeater {
                        model: sheet.model.outcomeLines
                        delegate: SheetText {
                            required property string modelData
                            text: modelData
                            font.pixelSize: 13
                        }
                    }
                }

                ColumnLayout {
                    objectName: "plan"
                    Layout.fillWidth: true
                    visible: sheet.model.hasPlan
                    spacing: 8

                    Eyebrow {
                        text: "Plan (nothing sent yet)"
                    }
                    SheetText {
                        visible: sheet.model.rows.count === 0
                        text: "Nothing to schedule."
                        color: Brand.muted
                    }
                    Repeater {
                        model: sheet.model.rows
                        delegate: SheetText {
                            required property string line
                            objectName: "planRow"
                            text: line
                        }
                    }
                    Repeater {
                        model: sheet.model.notes
                        delegate: StatusLine {
                            required property string modelData
                            Layout.fillWidth: true
                            symbol: sheet.warningSymbol
                            color: Brand.gold2
                            text: modelData
                        }
                    }
                    SheetText {
                        visible: sheet.model.collisions.length > 0
                        text: "Already sharing a slot in Buffer (not changed):"
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }
                    Repeater {
                        model: sheet.model.collisions
                        delegate: SheetText {
                            required property string modelData
                            text: modelData
                            font.pixelSize: 13
                            color: Brand.muted
                        }
                    }
                    RowLayout {
                        spacing: 8

                        QuietButton {
                            objectName: "cancelButton"
                            compact: true
                            text: "Cancel"
                            onClicked: sheet.model.cancelPlan()
                        }
                        GoldButton {
                            objectName: "confirmButton"
                            compact: true
                            visible: sheet.model.rows.count > 0
                            enabled: !sheet.model.sending
                            text: sheet.model.confirmTitle
                            onClicked: sheet.model.confirm()
                        }
                    }
                }

                RowLayout {
                    objectName: "problem"
                    Layout.fillWidth: true
                    visible: sheet.model.problemText !== ""
                    spacing: 12

                    StatusLine {
                        Layout.fillWidth: true
                        symbol: sheet.warningSymbol
                        color: Brand.gold2
                        text: sheet.model.problemText
                    }
                    QuietButton {
                        compact: true
                        visible: sheet.model.problemAction !== ""
                        text: sheet.model.problemAction
                        onClicked: sheet.model.runNow()
                    }
                }

                ColumnLayout {
                    objectName: "settings"
                    Layout.fillWidth: true
                    spacing: 10

                    Eyebrow {
                        text: "Settings"
                    }
                    StatusLine {
                        objectName: "settingsFile"
                        Layout.fillWidth: true
                        visible: text !== ""
                        symbol: sheet.warningSymbol
                        color: Brand.gold2
                        text: sheet.model.settingsFileLine
                    }
                    BrandToggle {
                        objectName: "sendSwitch"
                        text: "Send approved reels to Buffer"
                        font.pixelSize: 13
                        checked: sheet.model.sendEnabled
                        onToggled: {
                            sheet.model.setSendEnabled(checked);
                            checked = Qt.binding(() => sheet.model.sendEnabled);
                        }
                    }
                    Repeater {
                        model: sheet.model.networks
                        delegate: BrandToggle {
                            id: network
                            required property int index
                            required property string label
                            required property bool switchedOn
                            text: label
                            font.pixelSize: 13
                            checked: switchedOn
                            onToggled: {
                                sheet.model.setNetworkEnabled(index, checked);
                                checked = Qt.binding(() => network.switchedOn);
                            }
                        }
                    }
                    Stepper {
                        label: sheet.model.queueLimitLabel
                        which: ScheduleSheetModel.Stepper.queueLimit
                    }
                    Stepper {
                        label: sheet.model.reelsPerDayLabel
                        which: ScheduleSheetModel.Stepper.reelsPerDay
                    }
                    Stepper {
                        label: sheet.model.postsPerDayLabel
                        which: ScheduleSheetModel.Stepper.postsPerDay
                    }
                    SheetText {
                        objectName: "settingsError"
                        visible: text !== ""
                        text: sheet.model.settingsError
                        color: Brand.red
                    }
                    Note {
                        objectName: "agentNote"
                        Layout.fillWidth: true
                        visible: text !== ""
                        size: 12
                        text: sheet.model.agentNote
                    }
                }
            }
        }
    }
}
