import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The "Content" tab: the run banner, then either the empty state or the
// filter, the rendered reels, the proposed clips and the posts. The review
// views come from their own files and take the pane's model of each.
ColumnLayout {
    id: root

    required property RecordingDetailModel detail

    spacing: 28

    RunBanner {
        objectName: "runBanner"
        Layout.fillWidth: true
        banner: root.detail.runBanner
    }

    ReelsEmptyState {
        objectName: "emptyState"
        visible: root.detail.showEmptyState
        Layout.fillWidth: true
        note: root.detail.emptyNote
        disabled: root.detail.emptyDisabled
        help: root.detail.findReelsHelp
        onFindReels: root.detail.findReels()
    }

    // The review views, each given the pane's model of it (an empty slot
    // when the pane has none).
    ViewSlot {
        objectName: "filterBar"
        Layout.fillWidth: true
        view: "ContentFilterBar"
        active: !root.detail.showEmptyState && root.detail.filterBar !== null
        properties: ({
                "model": root.detail.filterBar
            })
    }
    ViewSlot {
        objectName: "renderedReels"
        Layout.fillWidth: true
        view: "RenderedReels"
        active: root.detail.showRenderedReels && root.detail.reelsGrid !== null
        properties: ({
                "model": root.detail.reelsGrid
            })
    }
    ViewSlot {
        objectName: "proposedReels"
        Layout.fillWidth: true
        view: "ProposedReels"
        active: root.detail.showProposed && root.detail.proposedReels !== null
        properties: ({
                "model": root.detail.proposedReels,
                "linkedDelegate": linkedPost
            })
    }
    ViewSlot {
        objectName: "postsByIdea"
        Layout.fillWidth: true
        view: "PostsByIdea"
        active: root.detail.showPostsByIdea && root.detail.posts !== null
        properties: ({
                "model": root.detail.posts
            })
    }

    // A post written from a proposed clip, shown under that clip's card.
    Component {
        id: linkedPost

        PostCard {
            property string clipId
            property int linkedIndex

            // Read again whenever the posts file changed (postCount
            // notifies then), since a rejection reorders the rows.
            card: {
                const posts = root.detail.posts;
                if (posts === null || posts.postCount < 0)
                    return null;
                const ids = root.detail.linkedPostIDs(clipId);
                return linkedIndex < ids.length ? posts.card(ids[linkedIndex]) : null;
            }
        }
    }

    Note {
        objectName: "noPosts"
        visible: root.detail.showNoPostsNote
        Layout.fillWidth: true
        size: 13.5
        text: "No posts yet. Posts are written in the same pass that discovers your reels: click Discover more content and they show up here."
    }
}
