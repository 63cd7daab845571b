import QtQuick
import QtQuick.Controls.Basic
import Kestova

// The design system's menu. Its entries are `Action`s (a checkable one is a
// toggle with a gold check), `BrandMenu`s (submenus, with an arrow) and
// `BrandMenuSeparator`s. Up and Down move, Right opens a submenu, Left and
// Escape close one level, Return chooses. The entry that has the keys is
// highlighted and ringed.
Menu {
    id: menu

    topPadding: 6
    bottomPadding: 6
    leftPadding: 6
    rightPadding: 6
    overlap: 6

    // Whether this menu is among `Brand.openMenus`.
    property bool counted: false

    function countOpen(open) {
        if (open === counted)
            return;
        counted = open;
        Brand.openMenus += open ? 1 : -1;
    }

    // Opened by the keys (the Menu key, Shift+F10): the first entry that can
    // be chosen takes them, ringed, as in desktop menus, so that Return alone
    // chooses it (the menu makes the entry with the keys its current one).
    function popupByKeys(parentItem, x, y) {
        popup(parentItem, x, y);
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i);
            if (entry && entry.enabled && entry.highlighted !== undefined) {
                entry.forceActiveFocus(Qt.TabFocusReason);
                return;
            }
        }
    }

    onAboutToShow: countOpen(true)
    onClosed: countOpen(false)
    Component.onDestruction: countOpen(false)

    delegate: MenuItem {
        id: entry

        objectName: text
        implicitHeight: 30
        leftPadding: 30
        rightPadding: 28
        hoverEnabled: true
        opacity: enabled ? 1 : 0.4
        font.family: BrandFonts.sansFamily
        font.pixelSize: 13

        contentItem: Text {
            text: entry.text
            textFormat: Text.PlainText
            font: entry.font
            color: entry.highlighted ? Brand.text : Brand.muted
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        indicator: Image {
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            visible: entry.checkable && entry.checked
            source: visible ? "image://symbol/checkmark/gold" : ""
            sourceSize: Qt.size(14, 14)
        }

        arrow: Image {
            x: entry.width - width - 9
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            visible: entry.subMenu !== null
            source: visible ? "image://symbol/chevron.right/faint" : ""
            sourceSize: Qt.size(12, 12)
        }

        background: Rectangle {
            implicitWidth: 348
            radius: 6
            color: entry.highlighted ? Brand.goldSoft : "transparent"

            FocusRing {
                shown: entry.visualFocus
                controlRadius: 6
                offset: -1
            }
        }
    }

    background: Rectangle {
        objectName: "menuBackground"
        implicitWidth: 360
        radius: 10
        color: Brand.card
        border.width: 1
        border.color: Brand.line2
    }
}
