import QtQuick
import Kestova

// The framed panel that holds one section of a screen. Its children are
// stacked 12 apart inside 22 of padding; it takes the width it is given.
Rectangle {
    id: card

    property bool highlighted: false
    default property alias content: column.data

    implicitWidth: column.implicitWidth + 44
    implicitHeight: column.implicitHeight + 44
    radius: 16
    color: Brand.card
    border.width: 1
    border.color: highlighted ? Brand.tint(Brand.gold, 0.5) : Brand.line

    Column {
        id: column
        x: 22
        y: 22
        width: card.width - 44
        spacing: 12
    }
}
