pragma Singleton
import QtQuick

// The design system's palette (sRGB, opaque).
QtObject {
    readonly property color bg: "#0c0b0a"
    readonly property color gold: "#d4af5f"
    readonly property color gold2: "#e8c97f"
    readonly property color text: "#f2ece2"
    readonly property color muted: "#c4bcb0"
    readonly property color faint: "#8a8277"

    // The colour `base` at opacity `alpha`.
    function tint(base: color, alpha: real): color {
        return Qt.rgba(base.r, base.g, base.b, alpha);
    }
}
