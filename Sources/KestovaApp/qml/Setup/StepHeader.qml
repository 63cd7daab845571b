import QtQuick
import QtQuick.Layouts
import Kestova

// The heading of a set-up step, the same in the wizard and in the settings
// window: the eyebrow ("Step 2 of 8 · System check", or the title alone
// `inSettings`), the step's headline and the step's lead paragraph.
ColumnLayout {
    id: header

    // The step's id ("systemCheck").
    required property string step
    property string subtitle
    property bool inSettings: false

    spacing: 18

    Eyebrow {
        objectName: "eyebrow"
        Layout.fillWidth: true
        text: WizardSteps.eyebrow(header.step, header.inSettings)
    }
    SerifTitle {
        objectName: "headline"
        Layout.fillWidth: true
        markup: WizardSteps.headline(header.step)
        size: 46
    }
    Text {
        objectName: "subtitle"
        Layout.fillWidth: true
        Layout.bottomMargin: 10
        text: header.subtitle
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Brand.muted
        font.family: BrandFonts.sansFamily
        font.pixelSize: 17
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.ceil(metrics.height) + 5

        FontMetrics {
            id: metrics
            font.family: BrandFonts.sansFamily
            font.pixelSize: 17
        }
    }
}
