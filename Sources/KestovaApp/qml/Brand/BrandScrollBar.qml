import QtQuick
import Kestova

// A vertical scroll bar of the design system's own for a list (`target`),
// built without Qt Quick Controls: a thin handle beside the content while it
// is taller than the view, wider under the pointer; dragging it scrolls, a
// press on the track beside it moves a page.
Item {
    id: bar

    required property Flickable target
    readonly property real ratio: target.visibleArea.heightRatio
    readonly property real travel: Math.max(0, height - handle.height)

    function scrollTo(position) {
        const range = Math.max(0, target.contentHeight - target.height);
        target.contentY = target.originY + Math.max(0, Math.min(1, position)) * range;
    }
    function currentPosition() {
        const range = Math.max(0, target.contentHeight - target.height);
        return range > 0 ? (target.contentY - target.originY) / range : 0;
    }

    implicitWidth: 10
    visible: ratio > 0 && ratio < 1

    Rectangle {
        id: handle

        objectName: "scrollHandle"
        anchors.right: parent.right
        anchors.rightMargin: 2
        width: area.containsMouse || area.pressed ? 6 : 4
        height: Math.max(24, bar.ratio * bar.height)
        y: bar.travel * Math.max(0, Math.min(1, bar.currentPosition()))
        radius: width / 2
        color: Brand.faint
        opacity: area.pressed ? 0.9 : area.containsMouse ? 0.7 : 0.45
    }

    MouseArea {
        id: area

        property real grab: -1

        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        onPressed: mouse => {
            if (mouse.y >= handle.y && mouse.y <= handle.y + handle.height) {
                grab = mouse.y - handle.y;
                return;
            }
            grab = -1;
            const page = bar.ratio / Math.max(0.0001, 1 - bar.ratio);
            bar.scrollTo(bar.currentPosition() + (mouse.y < handle.y ? -page : page));
        }
        onPositionChanged: mouse => {
            if (pressed && grab >= 0 && bar.travel > 0)
                bar.scrollTo((mouse.y - grab) / bar.travel);
        }
        onReleased: grab = -1
    }
}
