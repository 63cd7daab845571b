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

                // The sections are one stop of the keyboard's Tab, as a
                // desktop's sidebar is: the chosen row is ringed while it has
                // the keys, and the arrows, Home and End choose another.
                Column {
                    id: sections

                    // Chooses the section `by` rows from the chosen one,
                    // within the list.
                    function move(by) {
                        const rows = App.settings.sections;
                        const at = rows.findIndex(row => row.section === App.settings.section);
                        const to = Math.max(0, Math.min(rows.length - 1, Math.max(0, at) + by));
                        App.settings.section = rows[to].section;
                    }

                    objectName: "sections"
                    Layout.fillWidth: true
                    spacing: 2
                    activeFocusOnTab: true
                    Accessible.role: Accessible.List
                    Accessible.name: "Settings sections"

                    Keys.onPressed: event => {
                        switch (event.key) {
                        case Qt.Key_Up:
                            move(-1);
                            break;
                        case Qt.Key_Down:
                            move(1);
                            break;
                        case Qt.Key_Home:
                            move(-App.settings.sections.length);
                            break;
                        case Qt.Key_End:
                            move(App.settings.sections.length);
                            break;
                        default:
                            return;
                        }
                        event.accepted = true;
                    }

                    Repeater {
                        model: App.settings.sections

                        Rectangle {
                            id: row

                            required property var modelData
                            readonly property bool chosen: modelData.section === App.settings.section

                            objectName: "section-" + modelData.section
                            width: sections.width
                            implicitHeight: line.implicitHeight + 16
                            radius: 10
                            color: chosen ? Brand.goldSoft : "transparent"
                            Accessible.role: Accessible.ListItem
                            Accessible.name: modelData.title
                            Accessible.selected: chosen
                            Accessible.onPressAction: App.settings.section = modelData.section

                            FocusRing {
                                shown: row.chosen && sections.activeFocus
                                controlRadius: row.radius
                            }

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
