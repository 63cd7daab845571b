import QtQuick
import QtQuick.Layouts
import Kestova

// The one-line heading of a content idea: a bulb, "IDEA", the idea's title
// and what it holds ("Reel + 2 posts"): whether it has a reel and how many
// posts. Read as one element by screen readers.
Item {
    id: heading

    property string title
    property bool reel
    property int posts
    readonly property string summary: IdeaSummary.text(reel, posts)

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    Accessible.role: Accessible.Heading
    Accessible.name: "Idea: " + title + (summary.length > 0 ? ", " + summary : "")

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        Image {
            objectName: "bulb"
            Layout.alignment: Qt.AlignVCenter
            source: "image://symbol/lightbulb/gold2"
            sourceSize: Qt.size(13, 13)
            Accessible.ignored: true
        }
        BrandText {
            text: "IDEA"
            size: 11
            weight: Font.DemiBold
            tracking: 0.6
            color: Brand.gold2
            Accessible.ignored: true
        }
        BrandText {
            objectName: "title"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: heading.title
            size: 13
            weight: Font.DemiBold
            color: Brand.text
            maximumLineCount: 1
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        BrandText {
            objectName: "summary"
            Layout.leftMargin: 8
            text: heading.summary
            size: 12
            color: Brand.faint
            Accessible.ignored: true
        }
    }
}
