import QtQuick
import QtQuick.Layouts
import Kestova

// The sidebar's one-line summary of automatic posting; a click asks for the
// schedule sheet. What it shows comes from its model.
PlainButton {
    id: chip

    objectName: "schedule"

    property ScheduleChipModel model: ScheduleChipModel {
    }

    // The presenting view shows the schedule sheet.
    signal open

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20
    activeFocusOnTab: true
    help: "Buffer drafts, scheduled posts, Schedule drafts"
    onClicked: chip.open()
    Accessible.name: "Schedule, " + chip.model.line

    // Inside the chip, which runs across the whole rail.
    FocusRing {
        shown: chip.visualFocus
        controlRadius: 12
        offset: -4
    }

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 10

        Image {
            objectName: "calendar"
            Layout.alignment: Qt.AlignVCenter
            source: "image://symbol/calendar/gold"
            sourceSize: Qt.size(12, 12)
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Text {
                text: "Schedule"
                textFormat: Text.PlainText
                font.family: BrandFonts.sansFamily
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Brand.text
            }
            Text {
                objectName: "line"
                Layout.fillWidth: true
                text: chip.model.line
                textFormat: Text.PlainText
                font.family: BrandFonts.sansFamily
                font.pixelSize: 11
                color: Brand.faint
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        Item {
            objectName: "indicator"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12

            Spinner {
                objectName: "spinner"
                anchors.centerIn: parent
                visible: chip.model.indicator === ScheduleChipModel.Indicator.spinner
                scale: 0.55
            }
            Rectangle {
                objectName: "problemDot"
                anchors.centerIn: parent
                visible: chip.model.indicator === ScheduleChipModel.Indicator.dot
                width: 6
                height: 6
                radius: 3
                color: Brand.red
            }
        }
    }
}
