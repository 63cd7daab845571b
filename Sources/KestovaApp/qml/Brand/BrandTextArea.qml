import QtQuick
import QtQuick.Controls.Basic
import Kestova

// A multi-line text field in the brand's look: it grows with its text from
// `minimumLines` to `maximumLines` lines, then scrolls. Ctrl+Return emits
// `submitted`; Return breaks the line.
FocusScope {
    id: field

    property alias text: area.text
    property string placeholderText
    property bool readOnly: false
    property int minimumLines: 1
    property int maximumLines: 5
    property alias textArea: area
    // What a screen reader calls the field: its placeholder unless named.
    property string accessibleName: placeholderText
    // The rounded field behind the text and its border while unfocused.
    property color fill: Brand.bg2
    property color borderColor: Brand.line2

    signal submitted()

    readonly property real lineHeight: Math.ceil(metrics.height)

    implicitWidth: 200
    implicitHeight: Math.min(Math.max(area.contentHeight, minimumLines * lineHeight), maximumLines * lineHeight)
                    + area.topPadding + area.bottomPadding

    FontMetrics {
        id: metrics
        font: area.font
    }

    Rectangle {
        objectName: "ring"
        anchors.fill: parent
        radius: 10
        color: field.fill
        border.width: 1
        border.color: area.activeFocus ? Brand.tint(Brand.gold, 0.7) : field.borderColor
    }

    Flickable {
        id: flick

        anchors.fill: parent
        clip: true
        contentWidth: width
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        TextArea.flickable: TextArea {
            id: area

            objectName: "textArea"
            focus: true
            readOnly: field.readOnly
            placeholderText: field.placeholderText
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            leftPadding: 14
            rightPadding: 14
            topPadding: 11
            bottomPadding: 11
            font.family: BrandFonts.sansFamily
            font.pixelSize: 15
            color: Brand.text
            placeholderTextColor: Brand.faint
            selectionColor: Brand.tint(Brand.gold, 0.4)
            selectedTextColor: Brand.text
            background: null
            Accessible.name: field.accessibleName

            Keys.onPressed: event => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                        && (event.modifiers & Qt.ControlModifier)) {
                    event.accepted = true;
                    field.submitted();
                }
            }
            // Tab moves on, as in every other field, instead of typing a tab.
            Keys.onTabPressed: area.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: area.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
        }
    }
}
