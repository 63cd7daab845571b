import QtQuick
import Kestova

// The brand's tool tip over `owner` (the item it is declared in), made the
// first time it is wanted: what the window shows at start carries no tool
// tip, and so needs no Qt Quick Controls, until the pointer rests on it.
Loader {
    id: help

    property Item owner: parent
    property bool shown: false
    property string text
    property int delay: 500

    active: shown && text !== ""
    asynchronous: true
    // By address, so that the tool tip is compiled when it is first made;
    // resolved here, as a plain name would be looked for beside the view
    // that declares the help.
    source: Qt.resolvedUrl("BrandToolTip.qml")
    onLoaded: {
        item.parent = help.owner;
        item.delay = help.delay;
        item.text = Qt.binding(() => help.text);
        item.shown = Qt.binding(() => help.shown);
    }
}
