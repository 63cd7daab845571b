import QtQuick
import Kestova

// The drawn logo mark, on a 64-unit grid scaled to `size`: a ring, the gold
// hand from the hub upwards, and the gold crown in a notch of the ring (the
// notch is painted in the background colour, not cleared).
Item {
    id: mark

    property real size: 28
    readonly property real u: size / 64

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "Kestova logo"

    component Disc: Rectangle {
        property real cx
        property real cy
        property real r

        x: (cx - r) * mark.u
        y: (cy - r) * mark.u
        width: 2 * r * mark.u
        height: width
        radius: width / 2
        antialiasing: true
    }

    // ring: radius 20 around 32,35, stroked 5 wide on its path
    Disc {
        cx: 32
        cy: 35
        r: 22.5
        color: "transparent"
        border.width: 5 * mark.u
        border.color: Brand.text
    }

    // hand: 32,35 to 32,18, 4 wide, round caps
    Rectangle {
        x: 30 * mark.u
        y: 16 * mark.u
        width: 4 * mark.u
        height: 21 * mark.u
        radius: width / 2
        antialiasing: true
        color: Brand.gold
    }

    Disc {
        cx: 32
        cy: 15
        r: 8.2
        color: Brand.bg
    }

    Disc {
        cx: 32
        cy: 15
        r: 6
        color: Brand.gold
    }

    Disc {
        cx: 32
        cy: 35
        r: 3
        color: Brand.text
    }
}
