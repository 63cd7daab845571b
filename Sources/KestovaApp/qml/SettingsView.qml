import QtQuick
import QtQuick.Layouts
import Kestova

// The settings: a list of sections and the chosen one's page. The section
// shown is kept between starts.
Item {
    id: view

    objectName: "settingsView"

    property bool ready: true
    readonly property SystemCheck check: App.settingsCheck

    RowLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 160
            spacing: 6

            Repeater {
                model: App.settings.sections

                Text {
                    required property string modelData

                    text: modelData
                    textFormat: Text.PlainText
                    color: modelData === App.settings.section ? Brand.gold : Brand.muted
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 14

                    TapHandler {
                        onTapped: App.settings.section = parent.modelData
                    }
                }
            }
        }

        SystemCheckStep {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumHeight: implicitHeight
            visible: App.settings.section === "System check"
            check: view.check
            inSettings: true
        }
    }
}
