import QtQuick
import QtQuick.Controls.Basic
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

        ScrollView {
            id: page

            objectName: "page"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: App.settings.section !== "Video style"
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: page.availableWidth

                // Made only while its page shows: showing it starts or
                // resumes the interview.
                Loader {
                    Layout.fillWidth: true
                    active: App.settings.section === "Brand"
                    visible: active
                    sourceComponent: BrandInterviewStep {
                        interview: App.brandInterview
                        inSettings: true
                    }
                }

                SystemCheckStep {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    visible: App.settings.section === "System check"
                    check: view.check
                    inSettings: true
                }
            }
        }

        // Made when its section is chosen and dropped when another is: the
        // screen's own style and looks start afresh each time.
        ScrollView {
            id: videoStylePage
            objectName: "videoStylePage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: App.settings.section === "Video style"
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            Loader {
                width: videoStylePage.availableWidth - 14
                active: videoStylePage.visible
                sourceComponent: VideoStyleStep {
                    inSettings: true
                    viewport: Qt.rect(0, videoStylePage.contentItem.contentY, width, videoStylePage.height)
                }
            }
        }
    }
}
