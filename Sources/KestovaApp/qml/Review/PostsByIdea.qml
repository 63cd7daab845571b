import QtQuick
import QtQuick.Layouts
import Kestova

// A recording's text and image posts grouped by content idea: the "Posts"
// header (with the audio-only note), then each idea's heading, when it has
// one, and its post cards.
Item {
    id: view

    property PostsModel model

    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 10

        RowLayout {
            objectName: "postsHeader"
            Layout.fillWidth: true

            Eyebrow {
                text: "Posts"
            }
            Item {
                Layout.fillWidth: true
            }
            Note {
                objectName: "audioOnlyNote"
                visible: view.model !== null && view.model.audioOnly
                text: "Audio only: text and image posts, no reels."
                size: 12
            }
        }

        Repeater {
            model: view.model

            delegate: ColumnLayout {
                id: row

                required property int index
                required property string kind
                required property string title
                required property bool reel
                required property int posts
                required property var card

                Layout.fillWidth: true
                // Ideas stand 14 apart; within one, 10.
                Layout.topMargin: kind === "heading" ? 4 : 0
                spacing: 0

                IdeaHeading {
                    objectName: "heading"
                    visible: row.kind === "heading"
                    Layout.fillWidth: true
                    title: row.title
                    reel: row.reel
                    posts: row.posts
                }
                Loader {
                    active: row.kind === "post"
                    visible: active
                    Layout.fillWidth: true
                    sourceComponent: PostCard {
                        objectName: "card-" + row.card.postId
                        card: row.card
                    }
                }
            }
        }
    }
}
