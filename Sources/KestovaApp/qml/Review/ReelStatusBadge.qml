import QtQuick
import Kestova

// A reel's review and posting state: a pill in the state's colour, then at
// most one small line (the channels that carry it, a pending reel's note,
// or the last scheduling error of an approved one).
Column {
    id: badge

    property string text
    property string tint: "faint" // "faint", "gold2", "green", "red"
    property string detailKind    // "", "channels", "note", "error"
    property string detailText

    readonly property color tintColor: tint === "gold2" ? Brand.gold2
                                     : tint === "green" ? Brand.green
                                     : tint === "red" ? Brand.red : Brand.faint
    readonly property bool neutral: tint !== "gold2" && tint !== "green" && tint !== "red"

    spacing: 2

    Rectangle {
        objectName: "pill"
        width: Math.min(badge.width, pillRow.implicitWidth + 16)
        height: pillRow.implicitHeight + 6
        radius: 9
        color: badge.neutral ? Brand.bg2 : Brand.tint(badge.tintColor, 0.13)
        border.width: 1
        border.color: badge.neutral ? Brand.line2 : Brand.tint(badge.tintColor, 0.28)

        Row {
            id: pillRow
            x: 8
            y: 3
            spacing: 5

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: badge.tintColor
            }

            BrandText {
                objectName: "pillText"
                width: Math.min(implicitWidth, badge.width - 27)
                text: badge.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                size: 11
                weight: Font.DemiBold
                color: badge.tintColor
            }
        }
    }

    BrandText {
        objectName: "detail"
        visible: badge.detailKind !== "" && badge.detailText !== ""
        width: badge.width
        text: badge.detailText
        wrapMode: badge.detailKind === "channels" ? Text.NoWrap : Text.Wrap
        elide: badge.detailKind === "channels" ? Text.ElideRight : Text.ElideNone
        maximumLineCount: badge.detailKind === "note" ? 3 : badge.detailKind === "error" ? 2 : 1
        size: 11
        color: badge.detailKind === "note" ? Brand.gold2 : badge.detailKind === "error" ? Brand.red : Brand.faint
    }
}
