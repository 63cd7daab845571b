import QtQuick
import Kestova

// The large serif title. In `markup` every "*" toggles between plain spans
// (`color`, roman) and accent spans (gold italic); each span's text is
// escaped, so it shows exactly as typed. With `plain` the whole markup is
// one plain span, asterisks included: for names the user gave (a file name).
Text {
    id: title

    property string markup
    property real size: 34
    property color color: Brand.text
    property bool plain: false

    function escaped(span) {
        return span.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
            .replace(/\n/g, "<br>");
    }

    function styled(source, plainColour) {
        const parts = title.plain ? [source] : source.split("*");
        let result = "";
        for (let i = 0; i < parts.length; ++i) {
            if (parts[i].length === 0)
                continue;
            const accent = i % 2 === 1;
            const span = "<font color=\"" + (accent ? Brand.gold : plainColour) + "\">" + escaped(parts[i]) + "</font>";
            result += accent ? "<i>" + span + "</i>" : span;
        }
        return result;
    }

    FontMetrics {
        id: metrics
        font: title.font
    }

    text: styled(markup, color)
    textFormat: Text.StyledText
    font.family: BrandFonts.serifFamily
    font.pixelSize: size
    font.letterSpacing: size * -0.018
    wrapMode: Text.Wrap
    lineHeightMode: Text.FixedHeight
    lineHeight: metrics.height + size * 0.04
    Accessible.role: Accessible.Heading
    Accessible.name: markup.replace(/\*/g, "")
}
