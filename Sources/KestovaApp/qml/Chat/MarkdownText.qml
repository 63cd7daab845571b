import QtQuick
import Kestova

// One block's inline Markdown, given as the escaped rich text MarkdownModel
// made of it: selectable, wrapping to its full height. A link shows the
// pointing hand; `linkActivated` hands it on (the model opens only web and
// mail links).
TextEdit {
    id: inline

    property real size: 15

    textFormat: TextEdit.RichText
    readOnly: true
    selectByMouse: true
    activeFocusOnPress: false
    wrapMode: TextEdit.Wrap
    color: Brand.text
    selectionColor: Brand.tint(Brand.gold, 0.4)
    selectedTextColor: Brand.text
    font.family: BrandFonts.sansFamily
    font.pixelSize: Math.round(size)

    HoverHandler {
        cursorShape: inline.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
