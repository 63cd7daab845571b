import QtQuick
import Kestova

// The look of an icon button in a header. The caller keeps `hover` and
// `active`; the content (an icon) reads `tint` for its colour.
Item {
    id: label

    property bool hover: false
    property bool active: false
    readonly property color tint: hover ? Brand.gold : active ? Brand.text : Brand.muted
    default property alias content: holder.data

    implicitWidth: 36
    implicitHeight: 36

    Rectangle {
        objectName: "square"
        anchors.fill: parent
        radius: 9
        color: label.hover ? Brand.card : "transparent"
    }

    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
