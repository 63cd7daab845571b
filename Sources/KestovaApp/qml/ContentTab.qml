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
        Layout.fillWidth: true
        banner: root.detail.runBanner
    }

    ReelsEmptyState {
        objectName: "emptyState"
        visible: root.detail.showEmptyState
        Layout.fillWidth: true
        noShortlistWritten: root.detail.noShortlistWritten
        disabled: root.detail.emptyDisabled
        help: root.detail.findReelsHelp
        onFindReels: root.detail.findReels()
    }

    Note {
        objectName: "noPosts"
        visible: root.detail.showNoPostsNote
        Layout.fillWidth: true
        size: 13.5
        text: "No posts yet. Posts are written in the same pass that discovers your reels: click Discover more content and they show up here."
    }
}
