import QtQuick
import Kestova

// The keyboard focus mark every control of the design system shares: a
// 2-point ring in gold2 around the control, 3 points outside its edge (one
// clear point between them), shown while `shown` (the control's visual
// focus), and only while the keyboard is in use (KeyboardInput): after a
// click no control looks focused but the one under the pointer, which shows
// its hover. It fills its parent, which is the control or an item of the
// control's size; `controlRadius` is the control's own corner radius, which
// the ring follows. A control that runs from edge to edge of its place
// (a full-width row) draws it inside itself: `offset` is how far outside
// the control the ring's outer edge lies, negative to lie within.
Rectangle {
    id: ring

    property bool shown: false
    property real controlRadius: 0
    property real offset: 3

    objectName: "focusRing"
    visible: shown && KeyboardInput.inUse
    anchors.fill: parent
    anchors.margins: -offset
    radius: Math.max(0, controlRadius + offset)
    color: "transparent"
    border.width: 2
    border.color: Brand.gold2
}
