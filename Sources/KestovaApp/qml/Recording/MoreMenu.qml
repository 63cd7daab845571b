import QtQuick
import Kestova

// The less frequent actions on one recording, behind the ellipsis at the
// end of the detail header. The entries are laid out afresh each time the
// menu opens, so the conditional ones follow the recording. The ellipsis is
// a stop of the keyboard's Tab: Space or Return opens the menu (Down then
// walks its entries), and the focus comes back to the ellipsis when it
// closes.
Item {
    id: root

    required property RecordingDetailModel detail

    // The menu is made (and compiled) when first opened.
    function open() {
        if (!entries.item)
            entries.setSource("MoreActionsMenu.qml", {
                    "detail": root.detail
                });
        entries.item.rebuild();
        entries.item.menu.popup(root, 0, root.height);
    }

    implicitWidth: icon.implicitWidth
    implicitHeight: icon.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: "More actions"
    Accessible.onPressAction: open()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true;
            root.open();
        }
    }

    HeaderIconLabel {
        id: icon
        objectName: "moreIcon"
        hover: pointer.hovered

        Image {
            source: "image://symbol/ellipsis/" + icon.tint
            sourceSize: Qt.size(16, 16)
        }
    }

    FocusRing {
        shown: root.activeFocus
        controlRadius: 9
    }

    HoverHandler {
        id: pointer
    }

    HoverHelp {
        shown: pointer.hovered && !(entries.item && entries.item.menu.visible)
        text: "More actions"
    }

    TapHandler {
        onTapped: root.open()
    }

    Loader {
        id: entries
    }
}
