import QtQuick
import Kestova

// A place for a view that another part of the program adds (see ViewSlots):
// empty, without a warning, until the view's file exists (in a screen's
// folder, qml/<Folder>/<view>.qml). The view is made while `active`, with those of `properties` it has; later changes of
// `properties` are given to the same view (again only those it has), and a new `identity` makes a fresh
// one, so that its own state starts over. A visual view takes the slot's
// width (and its height with `fillHeight`), and the slot its height; a sheet
// or a menu is only made and kept.
Item {
    id: slot

    property string view
    property var properties: ({})
    property var identity
    property bool active: true
    property bool fillHeight: false
    property QtObject item: null
    property bool completed: false

    readonly property bool filled: item !== null

    // An empty slot takes no place, not even a layout's spacing. One that
    // will be filled at its completion shows from the start: a layout takes
    // in the children shown at its own completion, which comes before the
    // slot's, and Qt's layouts (6.4) miss a nested child that shows between
    // that and their first arrangement, so the view would take no place.
    visible: filled || (!completed && active && ViewSlots.source(view).toString() !== "")

    implicitWidth: item && ViewSlots.isItem(item) ? item.implicitWidth : 0
    implicitHeight: item && ViewSlots.isItem(item) ? (fillHeight ? item.implicitHeight : item.height) : 0

    function clear() {
        if (item) {
            const old = item;
            item = null;
            ViewSlots.unmake(old);
        }
    }

    function reload() {
        clear();
        const address = ViewSlots.source(view);
        if (!active || address.toString() === "")
            return;
        const made = ViewSlots.make(address, slot, properties);
        if (made && ViewSlots.isItem(made)) {
            made.width = Qt.binding(() => slot.width);
            if (fillHeight)
                made.height = Qt.binding(() => slot.height);
        }
        item = made;
    }

    onViewChanged: if (completed) reload()
    onIdentityChanged: if (completed) reload()
    onActiveChanged: if (completed) reload()
    onPropertiesChanged: {
        if (!item)
            return;
        for (const name in properties) {
            if (name in item)
                item[name] = properties[name];
        }
    }
    Component.onCompleted: {
        completed = true;
        reload();
    }
    Component.onDestruction: clear()
}
