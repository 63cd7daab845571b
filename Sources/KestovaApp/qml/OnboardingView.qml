import QtQuick
import QtQuick.Layouts
import Kestova

// The first-run wizard: the system check, and Continue once everything is
// ready, which finishes the wizard.
Item {
    id: view

    objectName: "onboarding"

    readonly property SystemCheck check: App.wizardCheck
    readonly property bool ready: check.ready

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(560, view.width - 80)
        spacing: 20

        Text {
            text: "System check"
            textFormat: Text.PlainText
            color: Brand.text
            font.family: BrandFonts.serifFamily
            font.pixelSize: 28
        }
        Text {
            Layout.fillWidth: true
            text: "Installing the video tools and the speech model. The first run takes a few minutes — nothing for you to configure."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Brand.muted
            font.family: BrandFonts.sansFamily
            font.pixelSize: 14
        }
        SystemCheckLines {
            Layout.fillWidth: true
            check: view.check
        }
        QuietButton {
            objectName: "continue"
            text: "Continue"
            enabled: view.ready
            onClicked: App.onboarding.complete()
        }
    }

    Component.onCompleted: check.appear()
}
