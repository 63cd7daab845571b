import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Kestova

// The design system's modal sheet, centred over the window on a dimmed
// backdrop. It is driven by view state: it shows while `shown` is true, and
// when it closes by itself (Escape, or `dismiss()` from its content) it emits
// `dismissed`, where the presenting view sets its state back. `cancelled`
// comes first when Escape closed it. Its content is laid out inside
// `padding` (24); the sheet takes the content's size up to the window's.
Popup {
    id: sheet

    property bool shown: false
    property bool closingByCode: false
    // True while a sheet of its own content lies over it. A modal popup
    // under another modal one makes the window drop every wheel event, the
    // top sheet's too; the top sheet's backdrop blocks this one meanwhile.
    property bool underAnother: false
    // The control that takes the keys each time the sheet opens, ringed as
    // if Tab had brought them there, so that the user sees what Return
    // presses. It gives them up as the sheet closes: one that kept them in
    // the sheet would get them back at the next opening without its ring.
    property Item firstFocus: null

    signal dismissed
    signal cancelled

    function dismiss() {
        closingByCode = true;
        close();
    }

    parent: T.Overlay.overlay
    // The overlay itself, never the parent of the moment: a popup centred in
    // an item that is no longer its parent is not placed at all.
    anchors.centerIn: T.Overlay.overlay
    modal: !underAnother
    dim: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape
    width: Math.min(implicitWidth, parent ? parent.width - 48 : implicitWidth)
    height: Math.min(implicitHeight, parent ? parent.height - 48 : implicitHeight)

    onShownChanged: {
        if (shown) {
            open();
        } else {
            closingByCode = true;
            close();
        }
    }
    Component.onCompleted: if (shown) open()
    // As soon as it shows, not once its opening has played out: a Return
    // typed right after the key that opened it, on a busy machine, would
    // land on the sheet itself and be lost. Its content may name another
    // control a moment later (the gold button enabled once its model has
    // looked): the keys follow.
    function takeKeys() {
        if (visible && firstFocus)
            firstFocus.forceActiveFocus(Qt.TabFocusReason);
    }
    onVisibleChanged: takeKeys()
    onFirstFocusChanged: takeKeys()
    // Only Escape closes it otherwise.
    onClosed: {
        if (firstFocus)
            firstFocus.focus = false;
        if (!closingByCode)
            cancelled();
        closingByCode = false;
        if (shown)
            dismissed();
    }

    background: Rectangle {
        objectName: "sheetBackground"
        radius: 16
        color: Brand.bg
        border.width: 1
        border.color: Brand.line2
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    // The same backdrop while another sheet lies over it.
    T.Overlay.modeless: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: 120
            easing.type: Easing.OutQuad
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: 100
            easing.type: Easing.OutQuad
        }
    }
}
