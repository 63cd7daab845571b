import QtQuick
import QtQuick.Controls.Basic
import Kestova

// One look as a 9:16 poster: its still when the look cache has one, else
// the live preview with a "Rendering preview…" pill. `still` is the still's
// address (empty while there is none); `live` lets the live preview be drawn
// (a poster out of view draws nothing). Corners rounded by `radius`.
Rectangle {
    id: poster

    property var look
    property var brand
    property string still
    property bool live: true

    radius: 14
    color: "black"
    implicitWidth: 180
    implicitHeight: width * 16 / 9

    Image {
        id: picture
        objectName: "still"
        anchors.fill: parent
        visible: poster.still !== ""
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(Math.ceil(poster.width * Screen.devicePixelRatio),
                            Math.ceil(poster.height * Screen.devicePixelRatio))
        source: poster.still === "" || poster.width <= 0 ? ""
            : poster.still + "&r=" + (poster.radius * Screen.devicePixelRatio)
    }

    TemplatePreview {
        objectName: "livePreview"
        anchors.fill: parent
        visible: poster.still === "" && poster.live
        look: poster.look
        brand: poster.brand
        Accessible.role: Accessible.Graphic
        Accessible.name: accessibleName
    }

    Rectangle {
        objectName: "renderingPill"
        visible: poster.still === ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        width: pillRow.implicitWidth + 16
        height: pillRow.implicitHeight + 10
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.65)

        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6

            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 11
                implicitHeight: 11
            }
            BrandText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Rendering preview\u2026"
                size: 10.5
                weight: Font.Medium
            }
        }
    }
}
