import QtQuick
import QtQuick.Layouts
import Kestova

// The settings window's content: a sidebar of the sections and the chosen
// one's page, the same view the wizard shows for that step, told that it
// stands in the settings window. The page scrolls inside the window. The
// section shown is kept between openings and starts.
Rectangle {
    id: view

    objectName: "settingsView"

    color: Brand.bg

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "sidebar"
            Layout.preferredWidth: 230
            Layout.fillHeight: true
            color: Brand.bg2

            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 28
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.bottomMargin: 16
                spacing: 2

                Wordmark {
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.bottomMargin: 28
                    subtitle: "Settings"
                }

                Repeater {
                    model: App.settings.sections

                    Rectangle {
                        id: row

                        required property var modelData
                        readonly property bool chosen: modelData.section === App.settings.section

                        objectName: "section-" + modelData.section
                        Layout.fillWidth: true
                        implicitHeight: line.implicitHeight + 16
                        radius: 10
                        color: chosen ? Brand.goldSoft : "transparent"
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title
                        Accessible.selected: chosen
                        Accessible.onPressAction: App.settings.section = modelData.section

                        RowLayout {
                            id: line
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            spacing: 10

                            Image {
                                Layout.preferredWidth: 18
                                fillMode: Image.Pad
                                sourceSize: Qt.size(12, 12)
                                source: "image://symbol/" + row.modelData.symbol + "/"
                                        + (row.chosen ? "gold" : "faint")
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                color: row.chosen ? Brand.text : Brand.muted
                                font.family: BrandFonts.sansFamily
                                font.pixelSize: 14
                                font.weight: row.chosen ? Font.DemiBold : Font.Medium
                            }
                        }

                        TapHandler {
                            onTapped: App.settings.section = row.modelData.section
                        }
                    }
                }

                Item {
                    Layout.fillHeight: true
                }
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Brand.line
        }

        StepPage {
            objectName: "page"
            Layout.fillWidth: true
            Layout.fillHeight: true
            step: App.settings.section
            inSettings: true
            maximumWidth: 820
            sidePadding: 48
            pageTop: 40
            pageBottom: 40
            centred: true
        }
    }
}
