import QtQuick
import QtQuick.Controls.Basic
import Kestova

// A pop-up choice in the brand's look. `model` is a list of
// { value, text }: the text is shown, the value is what a choice stands
// for. With no current entry (currentIndex -1) it shows nothing chosen. A
// click does not take the keyboard focus (Tab does): Return then still
// reaches the sheet around it.
ComboBox {
    id: picker

    implicitWidth: 220
    implicitHeight: 34
    textRole: "text"
    valueRole: "value"
    focusPolicy: Qt.TabFocus
    leftPadding: 12
    rightPadding: 30
    font.family: BrandFonts.sansFamily
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.4

    contentItem: Text {
        text: picker.currentIndex >= 0 ? picker.displayText : ""
        textFormat: Text.PlainText
        font: picker.font
        color: Brand.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: Image {
        x: picker.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        sourceSize: Qt.size(12, 12)
        source: "image://symbol/chevron.down/faint"
    }

    background: Rectangle {
        objectName: "pickerFrame"
        radius: 8
        color: Brand.bg2
        border.width: 1
        border.color: picker.popup.visible ? Brand.gold : Brand.line2

        FocusRing {
            shown: picker.visualFocus
            controlRadius: 8
        }
    }

    delegate: ItemDelegate {
        id: entry

        required property var modelData
        required property int index

        width: picker.width - 12
        implicitHeight: 30
        highlighted: picker.highlightedIndex === index
        leftPadding: 10
        contentItem: Text {
            text: entry.modelData.text
            textFormat: Text.PlainText
            font: picker.font
            color: entry.highlighted ? Brand.text : Brand.muted
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            radius: 6
            color: entry.highlighted ? Brand.goldSoft : "transparent"
        }
    }

    popup: Popup {
        y: picker.height + 4
        width: picker.width
        implicitHeight: Math.min(contentItem.implicitHeight + 12, 320)
        padding: 6

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: picker.popup.visible ? picker.delegateModel : null
            currentIndex: picker.highlightedIndex
        }

        background: Rectangle {
            radius: 10
            color: Brand.card
            border.width: 1
            border.color: Brand.line2
        }
    }
}
