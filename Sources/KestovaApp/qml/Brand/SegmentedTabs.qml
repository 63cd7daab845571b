import QtQuick
import QtQuick.Layouts
import Kestova

// The tab strip: `items` is a list of { tab, label, badge } (badge optional,
// shown when at least 1) and `selection` the selected tab's value, bound by
// the caller to its own state. A click only asks: it emits `picked` (also
// for the tab already selected) and leaves `selection` to the caller, so
// the gold tab always follows the caller's state, also when the caller
// switches tabs by itself. The tabs share the strip's width, which the
// caller bounds. The gold moves with a short fade. The strip is one stop of
// the keyboard's Tab: Left and Right (Home and End) ask for the tab beside
// (the first, the last), as a click would.
Rectangle {
    id: strip

    property var items: []
    property var selection

    // The widest tab's ideal width: every tab starts from it, so the tabs
    // share the strip evenly whatever the lengths of their titles.
    property real widest: 0

    signal picked(var tab)

    // Asks for the tab at `index` of `items`, when there is one.
    function pickAt(index) {
        if (index >= 0 && index < items.length)
            picked(items[index].tab);
    }
    function selectedIndex() {
        for (let i = 0; i < items.length; ++i) {
            if (items[i].tab === selection)
                return i;
        }
        return -1;
    }

    function measure() {
        let w = 0;
        for (let i = 0; i < repeater.count; ++i) {
            const tab = repeater.itemAt(i);
            if (tab)
                w = Math.max(w, tab.implicitWidth);
        }
        widest = w;
    }

    implicitWidth: row.implicitWidth + 8
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Brand.bg2
    border.width: 1
    border.color: Brand.line2
    activeFocusOnTab: true
    Accessible.role: Accessible.PageTabList

    Keys.onLeftPressed: pickAt(selectedIndex() - 1)
    Keys.onRightPressed: pickAt(selectedIndex() + 1)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Home)
            pickAt(0);
        else if (event.key === Qt.Key_End)
            pickAt(items.length - 1);
        else
            return;
        event.accepted = true;
    }

    FocusRing {
        shown: strip.activeFocus
        controlRadius: strip.radius
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 4
        spacing: 4

        Repeater {
            id: repeater
            model: strip.items
            onItemAdded: strip.measure()
            onItemRemoved: strip.measure()

            delegate: Rectangle {
                id: tab

                required property var modelData
                required property int index
                readonly property bool selected: strip.selection === modelData.tab
                readonly property bool hasBadge: modelData.badge !== undefined && modelData.badge !== null
                    && modelData.badge >= 1

                objectName: "tab" + index
                Layout.fillWidth: true
                Layout.preferredWidth: strip.widest
                onImplicitWidthChanged: strip.measure()
                implicitWidth: labelRow.implicitWidth + 36
                implicitHeight: labelRow.implicitHeight + 18
                radius: height / 2
                color: selected ? Brand.gold : Brand.tint(Brand.gold, 0)
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selected: selected

                Behavior on color {
                    ColorAnimation {
                        duration: 150
                        easing.type: Easing.OutQuad
                    }
                }

                Row {
                    id: labelRow
                    anchors.centerIn: parent
                    spacing: 7

                    Text {
                        objectName: "title"
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.modelData.label
                        textFormat: Text.PlainText
                        font.family: BrandFonts.sansFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: tab.selected ? Brand.goldInk : Brand.text
                    }

                    Rectangle {
                        objectName: "badge"
                        visible: tab.hasBadge
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: count.implicitWidth + 12
                        implicitHeight: count.implicitHeight + 4
                        radius: height / 2
                        color: tab.selected ? Brand.tint(Brand.goldInk, 0.18) : Brand.goldSoft

                        Text {
                            id: count
                            objectName: "count"
                            anchors.centerIn: parent
                            text: tab.hasBadge ? String(tab.modelData.badge) : ""
                            textFormat: Text.PlainText
                            font.family: BrandFonts.sansFamily
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: tab.selected ? Brand.goldInk : Brand.gold
                        }
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: strip.picked(tab.modelData.tab)
                }
            }
        }
    }
}
