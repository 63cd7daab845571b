import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The image-post templates of the video style screen: the picture size, a
// tile per template with its sample in the user's brand (a click, or Space
// while it has the keys, switches it on or off) and the default template of each post type. The samples are
// asked for once the section is `inView`.
ColumnLayout {
    id: gallery

    property ImagePostsGalleryModel model
    property bool inView: true

    readonly property real tileWidth: Math.max(10, (grid.width - 3 * 14) / 4)

    objectName: "imagePostsGallery"
    spacing: 12

    RowLayout {
        Layout.fillWidth: true

        Eyebrow {
            text: "Image posts"
            Layout.alignment: Qt.AlignBaseline
        }
        Item {
            Layout.fillWidth: true
        }
        SegmentedTabs {
            objectName: "sizePicker"
            Layout.preferredWidth: 300
            items: gallery.model ? gallery.model.sizeLabels.map((label, i) => ({
                            "tab": i,
                            "label": label
                        })) : []
            selection: gallery.model ? gallery.model.sizeIndex : 0
            onPicked: tab => gallery.model.chooseSize(tab)
        }
    }
    Note {
        Layout.fillWidth: true
        size: 12.5
        text: "Click a template to switch it on or off. Each text post gets a suggested image; you can change it per post. Cards are in a generic style with your name, handle and photo, never a network's logo."
    }
    StatusLine {
        objectName: "galleryError"
        Layout.fillWidth: true
        visible: gallery.model !== null && gallery.model.error !== ""
        symbol: "image://symbol/exclamationmark.triangle.fill/gold2"
        color: Brand.gold2
        text: gallery.model ? gallery.model.error : ""
    }

    Grid {
        id: grid
        Layout.fillWidth: true
        columns: 4
        columnSpacing: 14
        rowSpacing: 18

        Repeater {
            model: gallery.model

            delegate: Column {
                id: tile

                required property int index
                required property string template
                required property string name
                required property bool on
                required property string sample

                function ask() {
                    if (gallery.inView)
                        gallery.model.request(index);
                }

                objectName: "sample-" + template
                width: gallery.tileWidth
                spacing: 6
                Component.onCompleted: ask()
                Connections {
                    target: gallery
                    function onInViewChanged() {
                        tile.ask();
                    }
                }

                SwitchTile {
                    id: face
                    objectName: "face"
                    width: tile.width
                    height: width / gallery.model.aspect
                    radius: 12
                    name: tile.name
                    on: tile.on
                    onSwitched: gallery.model.toggle(tile.index)

                    // Faded while off; the ring around it is not.
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: Brand.bg2
                        opacity: tile.on ? 1 : 0.5

                        Image {
                            anchors.fill: parent
                            visible: tile.sample !== ""
                            asynchronous: true
                            fillMode: Image.PreserveAspectFit
                            sourceSize: Qt.size(Math.ceil(face.width * Screen.devicePixelRatio),
                                                Math.ceil(face.height * Screen.devicePixelRatio))
                            source: tile.sample === "" || face.width <= 0 ? ""
                                : tile.sample + "?r=" + (12 * Screen.devicePixelRatio)
                        }
                        Spinner {
                            anchors.centerIn: parent
                            visible: tile.sample === ""
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 12
                            color: "transparent"
                            border.width: tile.on ? 2 : 1
                            border.color: tile.on ? Brand.gold : Brand.line
                        }
                    }
                }
                BrandText {
                    width: tile.width
                    text: tile.name
                    size: 12.5
                    weight: Font.Medium
                    color: tile.on ? Brand.text : Brand.faint
                    elide: Text.ElideRight
                }
            }
        }
    }

    Eyebrow {
        Layout.topMargin: 4
        text: "Default image per post type"
    }
    Repeater {
        model: gallery.model ? gallery.model.kinds : []

        delegate: RowLayout {
            id: kindRow

            required property var modelData

            objectName: "default-" + modelData.kind
            spacing: 8

            BrandText {
                Layout.preferredWidth: 120
                text: kindRow.modelData.label
                size: 13
            }
            BrandPicker {
                Layout.preferredWidth: 220
                model: kindRow.modelData.choices
                currentIndex: kindRow.modelData.currentIndex
                Accessible.name: "Default image for " + kindRow.modelData.label
                onActivated: index => gallery.model.chooseDefault(kindRow.modelData.kind,
                                                                  kindRow.modelData.choices[index].value)
            }
        }
    }
}
