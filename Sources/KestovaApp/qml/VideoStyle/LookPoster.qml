import QtQuick
import QtQuick.Controls.Basic
import Kestova

// One look as a 9:16 poster: its still when the look cache has one, else
// the live preview, with a "Rendering preview…" pill while the still is
// being made (`pending`; a failed still shows the live preview alone, not a
// progress that never ends). `still` is the still's address (empty while
// there is none). Corners rounded by `radius`; the pill keeps inside
// them however narrow the poster, its text cut short before it would cross
// the edge.
Rectangle {
    id: poster

    property var look
    property var brand
    property string still
    property bool pending: true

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
        visible: poster.still === ""
        look: poster.look
        brand: poster.brand
        Accessible.role: Accessible.Graphic
        Accessible.name: accessibleName
    }

    Rectangle {
        objectName: "renderingPill"
        visible: poster.still === "" && poster.pending
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        // Clear of the rounded corners on either side.
        width: Math.min(spinner.implicitWidth + pillRow.spacing + label.implicitWidth + 16, poster.width - 12)
        height: Math.max(spinner.implicitHeight, label.implicitHeight) + 10
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.65)

        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6

            Spinner {
                id: spinner
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 11
                implicitHeight: 11
            }
            BrandText {
                id: label
                objectName: "pillText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.parent.width - 16 - spinner.width - pillRow.spacing)
                text: "Rendering preview\u2026"
                size: 10.5
                weight: Font.Medium
                elide: Text.ElideRight
            }
        }
    }
}
