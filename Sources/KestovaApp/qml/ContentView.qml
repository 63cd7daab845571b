import QtQuick
import QtQuick.Layouts
import Kestova

// The main content; each time it is shown the automatic pipeline is started
// (only the first time does anything).
Item {
    id: view

    objectName: "content"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Kestova Content System"
            textFormat: Text.PlainText
            color: Brand.text
            font.family: BrandFonts.serifFamily
            font.pixelSize: 28
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Your call recordings are being watched. New ones are transcribed as they arrive."
            textFormat: Text.PlainText
            color: Brand.faint
            font.family: BrandFonts.sansFamily
            font.pixelSize: 14
        }
    }

    Component.onCompleted: App.launch.startPipeline()
}
