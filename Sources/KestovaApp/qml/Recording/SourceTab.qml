import QtQuick
import Kestova

// The detail pane's "Source call" tab: the call, or why it can't be played
// here (without a video file that reads).
Item {
    id: tab

    required property RecordingDetailModel detail

    implicitHeight: tab.detail.sourceUnavailable ? unavailable.implicitHeight : section.implicitHeight

    ViewSlot {
        id: unavailable
        width: parent.width
        view: "UnavailableSourceView"
        active: tab.detail.sourceUnavailable
        properties: ({
                "stem": tab.detail.stem,
                "model": tab.detail.unavailableSource
            })
    }
    SourceCallSection {
        id: section
        width: parent.width
        visible: !tab.detail.sourceUnavailable
        detail: tab.detail
    }
}
