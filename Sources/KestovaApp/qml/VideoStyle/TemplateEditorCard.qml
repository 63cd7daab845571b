import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// One card of the template editor's controls: its title and its rows, each
// a picker, a slider with its value text, a toggle or a text field bound to
// one field of the working copy. A disabled row shows its value and keeps it.
Card {
    id: card

    property TemplateEditorRows rows

    CardTitle {
        text: card.rows ? card.rows.title : ""
    }

    Repeater {
        model: card.rows

        delegate: Item {
            id: row

            required property int index
            required property string kind
            required property string label
            required property var options
            required property int currentIndex
            required property var value
            required property real from
            required property real to
            required property string valueText
            required property bool rowEnabled

            objectName: "row-" + label
            width: card.width - 44
            implicitHeight: Math.max(picker.visible ? picker.implicitHeight : 0,
                                     slider.visible ? 24 : 0,
                                     toggle.visible ? toggle.implicitHeight : 0,
                                     field.visible ? field.implicitHeight : 0)

            RowLayout {
                anchors.fill: parent
                spacing: 12
                visible: row.kind !== "toggle" && row.kind !== "text"

                BrandText {
                    Layout.preferredWidth: 150
                    text: row.label
                    size: 14
                    weight: Font.Medium
                    elide: Text.ElideRight
                    opacity: row.rowEnabled ? 1 : 0.5
                }
                BrandPicker {
                    id: picker
                    objectName: "picker"
                    visible: row.kind === "picker"
                    Layout.maximumWidth: 220
                    Layout.fillWidth: true
                    enabled: row.rowEnabled
                    model: row.options
                    currentIndex: row.currentIndex
                    Accessible.name: row.label
                    onActivated: index => card.rows.setValue(row.index, row.options[index].value)
                }
                BrandSlider {
                    id: slider
                    objectName: "slider"
                    visible: row.kind === "slider" || row.kind === "intSlider"
                    Layout.fillWidth: true
                    enabled: row.rowEnabled
                    from: row.from
                    to: row.to
                    value: visible ? row.value : 0
                    Accessible.name: row.label
                    onMoved: card.rows.setValue(row.index, value)
                }
                BrandText {
                    objectName: "valueText"
                    visible: slider.visible
                    Layout.preferredWidth: 64
                    horizontalAlignment: Text.AlignRight
                    text: row.valueText
                    size: 12.5
                    color: Brand.faint
                }
                Item {
                    visible: picker.visible
                    Layout.fillWidth: true
                }
            }
            BrandToggle {
                id: toggle
                objectName: "toggle"
                visible: row.kind === "toggle"
                width: parent.width
                enabled: row.rowEnabled
                text: row.label
                font.pixelSize: 14
                checked: visible && row.value === true
                onToggled: card.rows.setValue(row.index, checked)
            }
            BrandField {
                id: field
                objectName: "textField"
                visible: row.kind === "text"
                width: parent.width
                enabled: row.rowEnabled
                placeholderText: row.label
                text: visible ? row.value : ""
                onTextEdited: card.rows.setValue(row.index, text)
            }
        }
    }
}
