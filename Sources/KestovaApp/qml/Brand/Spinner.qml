import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The small activity indicator: gold on any background.
BusyIndicator {
    implicitWidth: 18
    implicitHeight: 18
    padding: 0
    running: visible
    palette.dark: Brand.gold
}
