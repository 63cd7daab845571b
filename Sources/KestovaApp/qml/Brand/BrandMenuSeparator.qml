import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The divider between groups of a `BrandMenu`.
MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8

    contentItem: Rectangle {
        implicitHeight: 1
        color: Brand.line
    }
}
