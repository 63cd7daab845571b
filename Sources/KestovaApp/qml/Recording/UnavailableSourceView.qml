import QtQuick
import QtQuick.Layouts
import Kestova

// The source tab of a call whose video is gone (offloaded, or never saved)
// or can't be read.
// Its kept still (or a film symbol) in a 16:9 box, a few facts and why the
// call can't be analysed again. Read-only; every text comes from `model`.
ColumnLayout {
    id: root

    property UnavailableSourceModel model: null

    objectName: "unavailableSource"
    spacing: 18

    Eyebrow {
        objectName: "label"
        text: root.model ? root.model.label : ""
    }

    // The picture box: at most 640 wide, 16:9; the still fitted inside it.
    Rectangle {
        id: box
        objectName: "pictureBox"
        Layout.preferredWidth: Math.min(640, root.width)
        Layout.preferredHeight: Layout.preferredWidth * 9 / 16
        radius: 14
        color: Brand.bg2

        readonly property real aspect: root.model ? root.model.pictureAspect : 16 / 9
        readonly property real fittedWidth: Math.min(width, height * aspect)

        Image {
            objectName: "still"
            anchors.centerIn: parent
            visible: source.toString() !== ""
            width: box.fittedWidth
            height: box.fittedWidth / box.aspect
            sourceSize: Qt.size(Math.max(1, Math.round(width)), Math.max(1, Math.round(height)))
            source: root.model ? root.model.picture : ""
            opacity: 0.85
        }
        Image {
            objectName: "film"
            anchors.centerIn: parent
            visible: !root.model || root.model.picture === ""
            source: "image://symbol/film/faint"
            sourceSize: Qt.size(28, 28)
        }
        // The outline, inside the edge and over the picture.
        Rectangle {
            anchors.fill: parent
            radius: box.radius
            color: "transparent"
            border.width: 1
            border.color: Brand.line
        }
    }

    ColumnLayout {
        objectName: "facts"
        spacing: 6

        Repeater {
            model: root.model ? root.model.facts : []

            delegate: RowLayout {
                required property var modelData
                required property int index

                objectName: "fact" + index
                spacing: 12

                BrandText {
                    Layout.preferredWidth: 96
                    text: modelData.label
                    size: 12.5
                    color: Brand.faint
                }
                BrandText {
                    objectName: "value"
                    text: modelData.value
                    size: 13
                }
            }
        }
    }

    Note {
        objectName: "explanation"
        Layout.maximumWidth: 560
        Layout.fillWidth: true
        visible: text !== ""
        size: 14
        text: root.model ? root.model.explanation : ""
    }
}
