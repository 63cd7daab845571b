import QtQuick
import Kestova

// The look of an icon button in a header. The caller keeps `hover` and
// `active`; the content (an icon) reads `tint`, the name of its colour in
// the palette, which a symbol's address takes as it stands.
Item {
    id: label

    property bool hover: false
    property bool active: false
    readonly property string tint: hover ? "gold" : active ? "text" : "muted"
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
