pragma Singleton
import QtQuick

// The design system's palette (sRGB, opaque except goldSoft).
QtObject {
    readonly property color bg: "#0c0b0a"
    readonly property color bg2: "#121110"
    readonly property color card: "#171614"
    readonly property color line: "#2a2724"
    readonly property color line2: "#3a3632"
    readonly property color text: "#f2ece2"
    readonly property color muted: "#c4bcb0"
    readonly property color faint: "#8a8277"
    readonly property color gold: "#d4af5f"
    readonly property color gold2: "#e8c97f"
    readonly property color goldSoft: tint(gold, 0.1)
    // Text and icons on a gold fill ("onGold" would read as a signal handler).
    readonly property color goldInk: "#16130d"
    readonly property color red: "#e5484d"
    readonly property color green: "#7fc08a"
    readonly property color amber: "#e0a94a"

    // How many of the design system's menus are open: tool tips stay hidden
    // meanwhile.
    property int openMenus: 0

    // The colour `base` at opacity `alpha`.
    function tint(base: color, alpha: real): color {
        return Qt.rgba(base.r, base.g, base.b, alpha);
    }

    // Scrolls the page that holds `item` (its nearest Flickable) until the
    // item shows whole, with `margin` around it: for what answers a button
    // that may lie a screen away from it. Its top wins when it is taller
    // than the page.
    function showInPage(item: Item, margin: real) {
        for (let page = item.parent; page; page = page.parent) {
            if (page instanceof Flickable) {
                const top = item.mapToItem(page.contentItem, 0, 0).y - margin;
                const bottom = top + item.height + 2 * margin;
                if (top < page.contentY)
                    page.contentY = top;
                else if (bottom > page.contentY + page.height)
                    page.contentY = Math.min(top, bottom - page.height);
                return;
            }
        }
    }
}
