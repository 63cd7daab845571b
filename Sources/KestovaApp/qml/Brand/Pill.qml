import QtQuick
import Kestova

// A capsule status label at its ideal size, in one of the tones "plain",
// "ok", "work", "gold" and "danger".
Rectangle {
    id: pill

    property string text
    property string tone: "plain"
    property bool dot: false

    readonly property bool plainTone: !["ok", "work", "gold", "danger"].includes(tone)
    readonly property color tint: {
        switch (tone) {
        case "ok": return Brand.green;
        case "work": return Brand.amber;
        case "gold": return Brand.gold2;
        case "danger": return Brand.red;
        default: return Brand.muted;
        }
    }

    width: implicitWidth
    height: implicitHeight
    implicitWidth: row.implicitWidth + 18
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: plainTone ? Brand.bg2 : Brand.tint(tint, 0.13)
    border.width: 1
    border.color: plainTone ? Brand.line2 : Brand.tint(tint, 0.28)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Rectangle {
            objectName: "dot"
            visible: pill.dot
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: pill.tint
        }

        Text {
            objectName: "label"
            text: pill.text
            textFormat: Text.PlainText
            font.family: BrandFonts.sansFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: pill.tint
            wrapMode: Text.NoWrap
        }
    }
}
