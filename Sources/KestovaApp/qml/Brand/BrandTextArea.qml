import QtQuick
import QtQuick.Controls.Basic
import Kestova

// A multi-line text field in the brand's look: `minimumLines` high at
// least, growing with its text up to `maximumLines`, then scrolling. Return
// starts a new line; Ctrl+Return emits `submitted`. `textArea` is the
// editor itself (its font, focus, selection).
FocusScope {
    id: field

    property alias text: area.text
    property string placeholderText
    property bool readOnly: false
    property int minimumLines: 1
    property int maximumLines: 5
    property alias textArea: area

    signal submitted

    readonly property real lineHeight: metrics.lineSpacing
    readonly property real chrome: area.topPadding + area.bottomPadding

    implicitWidth: 200
    implicitHeight: Math.max(minimumLines * lineHeight + chrome,
                             Math.min(area.implicitHeight, maximumLines * lineHeight + chrome))
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText

    FontMetrics {
        id: metrics
        font: area.font
    }

    Rectangle {
        objectName: "ring"
        anchors.fill: parent
        radius: 10
        color: Brand.bg2
        border.width: 1
        border.color: area.activeFocus ? Brand.tint(Brand.gold, 0.7) : Brand.line2
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            id: area
            objectName: "textArea"
            focus: true
            readOnly: field.readOnly
            placeholderText: field.placeholderText
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            leftPadding: 12
            rightPadding: 12
            topPadding: 9
            bottomPadding: 9
            font.family: BrandFonts.sansFamily
            font.pixelSize: 14
            color: Brand.text
            placeholderTextColor: Brand.faint
            selectionColor: Brand.tint(Brand.gold, 0.4)
            selectedTextColor: Brand.text
            selectByMouse: true
            background: null
            Keys.onPressed: event => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                        && (event.modifiers & Qt.ControlModifier)) {
                    field.submitted();
                    event.accepted = true;
                }
            }
        }
    }
}
