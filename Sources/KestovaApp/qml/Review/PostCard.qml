import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestova

// The review card of one text or image post: its picture, kind and status,
// the post as stored (or the editor), its length on each service, its
// Buffer channels, its message lines and its actions. Everything it shows
// comes from `card`; every action goes to it.
Rectangle {
    id: root

    property PostCardModel card

    implicitHeight: layout.implicitHeight + 32
    radius: 14
    color: Brand.card
    border.width: 1
    border.color: Brand.line
    opacity: card && card.rejected ? 0.55 : 1

    component SmallText: BrandText {
        size: 11
        color: Brand.faint
    }

    component EditorKeys: Item {
        // Ctrl+Return saves and Escape cancels from any field of the editor.
        function handle(event) {
            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && (event.modifiers & Qt.ControlModifier)) {
                root.card.save();
                event.accepted = true;
            } else if (event.key === Qt.Key_Escape) {
                root.card.cancelEdit();
                event.accepted = true;
            }
        }
    }

    EditorKeys {
        id: editorKeys
    }

    // Return presses a button as Space does.
    component ActionButton: QuietButton {
        compact: true
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        // The picture, or "Text only"; a spinner while one is on its way.
        Rectangle {
            objectName: "thumbnail"
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 120
            Layout.preferredHeight: 150
            radius: 8
            color: Brand.bg

            Image {
                id: picture
                objectName: "picture"
                anchors.centerIn: parent
                source: root.card ? root.card.thumbnail : ""
                cache: false
                asynchronous: false
            }

            Column {
                objectName: "textOnly"
                anchors.centerIn: parent
                spacing: 4
                visible: picture.status !== Image.Ready

                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: "image://symbol/text.alignleft/faint"
                    sourceSize: Qt.size(16, 16)
                }
                SmallText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Text only"
                    size: 10
                }
            }

            Spinner {
                objectName: "spinner"
                anchors.centerIn: parent
                visible: root.card !== null && root.card.spinner
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 10

            RowLayout {
                objectName: "header"
                Layout.fillWidth: true
                spacing: 8

                Pill {
                    objectName: "kind"
                    text: root.card ? root.card.kindLabel : ""
                    tone: "gold"
                }
                SmallText {
                    objectName: "headerLine"
                    text: root.card ? root.card.headerLine : ""
                    weight: Font.DemiBold
                    tracking: 0.4
                    elide: Text.ElideRight
                    Layout.minimumWidth: 0
                    Layout.fillWidth: false
                }
                Rectangle {
                    objectName: "alsoReel"
                    visible: root.card !== null && root.card.sourceClip.length > 0
                    implicitWidth: alsoReelText.implicitWidth + 12
                    implicitHeight: alsoReelText.implicitHeight + 4
                    radius: height / 2
                    color: Brand.goldSoft

                    SmallText {
                        id: alsoReelText
                        anchors.centerIn: parent
                        text: root.card ? "Also a reel: " + root.card.sourceClip : ""
                        weight: Font.Medium
                        color: Brand.gold
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Rectangle {
                    objectName: "status"
                    implicitWidth: statusText.implicitWidth + 14
                    implicitHeight: statusText.implicitHeight + 6
                    radius: height / 2
                    color: Brand.tint(Brand.gold, 0.06)

                    SmallText {
                        id: statusText
                        objectName: "statusText"
                        anchors.centerIn: parent
                        text: root.card ? root.card.pillText : ""
                        weight: Font.DemiBold
                        color: root.card && root.card.approved ? Brand.gold : Brand.faint
                    }
                }
            }

            // The post as stored; its text can be selected and copied.
            ColumnLayout {
                objectName: "preview"
                visible: root.card !== null && !root.card.editing
                Layout.fillWidth: true
                spacing: 6

                TextEdit {
                    objectName: "previewHook"
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    text: root.card ? root.card.hook : ""
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Brand.text
                    selectionColor: Brand.tint(Brand.gold, 0.4)
                }
                TextEdit {
                    id: previewBody
                    objectName: "previewBody"
                    // At most six lines.
                    readonly property real lineHeight: bodyMetrics.lineSpacing
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(implicitHeight, Math.ceil(lineHeight * 6))
                    clip: true
                    readOnly: true
                    selectByMouse: true
                    text: root.card ? root.card.body : ""
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 13
                    color: Brand.muted
                    selectionColor: Brand.tint(Brand.gold, 0.4)

                    FontMetrics {
                        id: bodyMetrics
                        font: previewBody.font
                    }
                }
                TextEdit {
                    objectName: "previewCta"
                    visible: text.length > 0
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    text: root.card ? root.card.cta : ""
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Brand.text
                    selectionColor: Brand.tint(Brand.gold, 0.4)
                }
            }

            // The editor; every keystroke goes to the card's draft.
            ColumnLayout {
                objectName: "editor"
                visible: root.card !== null && root.card.editing
                Layout.fillWidth: true
                spacing: 6

                BrandField {
                    id: hookField
                    objectName: "hookField"
                    Layout.fillWidth: true
                    topPadding: 8
                    bottomPadding: 8
                    font.pixelSize: 13
                    placeholderText: "Hook (first line)"
                    text: root.card ? root.card.hookField : ""
                    onTextEdited: root.card.hookField = text
                    Keys.onPressed: event => editorKeys.handle(event)
                }
                ScrollView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(120, bodyField.implicitHeight)
                    background: Rectangle {
                        radius: 6
                        color: Brand.bg2
                        border.width: 1
                        border.color: bodyField.activeFocus ? Brand.tint(Brand.gold, 0.7) : Brand.line
                    }

                    TextArea {
                        id: bodyField
                        objectName: "bodyField"
                        text: root.card ? root.card.bodyField : ""
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        font.family: BrandFonts.sansFamily
                        font.pixelSize: 13
                        color: Brand.text
                        selectionColor: Brand.tint(Brand.gold, 0.4)
                        selectedTextColor: Brand.text
                        background: null
                        KeyNavigation.priority: KeyNavigation.BeforeItem
                        KeyNavigation.tab: ctaField
                        Keys.priority: Keys.BeforeItem
                        Keys.onPressed: event => editorKeys.handle(event)
                        onTextChanged: if (root.card && text !== root.card.bodyField)
                            root.card.bodyField = text
                    }
                }
                BrandField {
                    id: ctaField
                    objectName: "ctaField"
                    Layout.fillWidth: true
                    topPadding: 8
                    bottomPadding: 8
                    font.pixelSize: 13
                    placeholderText: "Call to action (optional)"
                    text: root.card ? root.card.ctaField : ""
                    onTextEdited: root.card.ctaField = text
                    Keys.onPressed: event => editorKeys.handle(event)
                }
                TextArea {
                    id: xField
                    objectName: "xField"
                    readonly property real lineHeight: xMetrics.lineSpacing
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(Math.max(implicitHeight, lineHeight * 2 + topPadding + bottomPadding), lineHeight * 4 + topPadding + bottomPadding)
                    placeholderText: "Short version for X (280)"
                    font.family: BrandFonts.sansFamily
                    font.pixelSize: 13
                    color: Brand.text
                    placeholderTextColor: Brand.faint
                    selectionColor: Brand.tint(Brand.gold, 0.4)
                    selectedTextColor: Brand.text
                    background: Rectangle {
                        radius: 10
                        color: Brand.bg2
                        border.width: 1
                        border.color: xField.activeFocus ? Brand.tint(Brand.gold, 0.7) : Brand.line2
                    }
                    text: root.card ? root.card.xField : ""
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    KeyNavigation.priority: KeyNavigation.BeforeItem
                    KeyNavigation.tab: saveButton
                    Keys.priority: Keys.BeforeItem
                    Keys.onPressed: event => editorKeys.handle(event)
                    onTextChanged: if (root.card && text !== root.card.xField)
                        root.card.xField = text

                    FontMetrics {
                        id: xMetrics
                        font: xField.font
                    }
                }
                Row {
                    spacing: 8

                    GoldButton {
                        id: saveButton
                        objectName: "save"
                        text: "Save"
                        onClicked: root.card.save()
                    }
                    QuietButton {
                        objectName: "cancel"
                        anchors.verticalCenter: parent.verticalCenter
                        compact: true
                        text: "Cancel"
                        onClicked: root.card.cancelEdit()
                    }
                }
            }

            Row {
                objectName: "counters"
                spacing: 12

                Repeater {
                    model: 3

                    delegate: SmallText {
                        id: counter

                        required property int index
                        readonly property var value: root.card ? root.card.counters[index] : undefined

                        objectName: "counter" + index
                        text: value !== undefined ? value.text : ""
                        color: value === undefined ? Brand.faint : value.tone === "red" ? Brand.red : value.tone === "gold" ? Brand.gold : Brand.faint

                        HoverHandler {
                            id: counterHover
                        }
                        BrandToolTip {
                            shown: counterHover.hovered
                            text: counter.value !== undefined ? counter.value.tooltip : ""
                        }
                    }
                }
            }

            Flow {
                objectName: "channels"
                Layout.fillWidth: true
                spacing: 6

                SmallText {
                    objectName: "channelNote"
                    visible: text.length > 0
                    text: root.card ? root.card.channelNote : ""
                }

                Repeater {
                    model: root.card ? root.card.chips : []

                    delegate: Button {
                        id: chip

                        required property var modelData

                        objectName: "channel-" + modelData.id
                        enabled: modelData.enabled
                        hoverEnabled: true
                        leftPadding: 7
                        rightPadding: 7
                        topPadding: 3
                        bottomPadding: 3
                        text: modelData.name
                        Accessible.name: modelData.name + (modelData.on ? ", on" : ", off")
                        BrandToolTip {
                            shown: chip.hovered
                            text: chip.modelData.tooltip
                        }
                        onClicked: root.card.toggle(modelData.id)
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()

                        contentItem: SmallText {
                            text: chip.text
                            weight: Font.Medium
                            color: chip.modelData.on ? Brand.text : Brand.faint
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: chip.modelData.on ? Brand.goldSoft : Brand.bg
                            opacity: chip.enabled ? 1 : 0.5

                            FocusRing {
                                shown: chip.visualFocus
                                controlRadius: chip.height / 2
                            }
                        }
                    }
                }
            }

            SmallText {
                objectName: "error"
                visible: text.length > 0
                Layout.fillWidth: true
                text: root.card ? root.card.errorText : ""
                size: 12
                color: Brand.red
                wrapMode: Text.Wrap
            }

            SmallText {
                objectName: "ledgerError"
                visible: text.length > 0
                Layout.fillWidth: true
                text: root.card ? root.card.ledgerError : ""
                size: 12
                color: Brand.red
                wrapMode: Text.Wrap
            }

            Flow {
                objectName: "actions"
                Layout.fillWidth: true
                spacing: 8

                GoldButton {
                    objectName: "approve"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    visible: root.card !== null && root.card.approveShown
                    enabled: root.card !== null && root.card.approveEnabled
                    text: "Approve"
                    onClicked: root.card.approve()
                }
                ActionButton {
                    objectName: "undo"
                    visible: root.card !== null && root.card.undoShown
                    enabled: root.card !== null && root.card.undoEnabled
                    text: "Undo approve"
                    onClicked: root.card.undo()
                }
                ActionButton {
                    id: editButton
                    objectName: "edit"
                    enabled: root.card !== null && root.card.editEnabled
                    text: "Edit"
                    onClicked: {
                        root.card.startEdit();
                        hookField.forceActiveFocus();
                    }
                }
                ActionButton {
                    objectName: "rewrite"
                    enabled: root.card !== null && root.card.rewriteEnabled
                    text: root.card ? root.card.rewriteLabel : ""
                    onClicked: rewriteMenu.open()

                    BrandMenu {
                        id: rewriteMenu
                        objectName: "rewriteMenu"
                        y: parent.height

                        Action {
                            text: "Shorter"
                            onTriggered: root.card.rewrite("shorter")
                        }
                        Action {
                            text: "Stronger"
                            onTriggered: root.card.rewrite("stronger")
                        }
                        Action {
                            text: "Different angle"
                            onTriggered: root.card.rewrite("angle")
                        }
                    }
                }
                ActionButton {
                    objectName: "image"
                    enabled: root.card !== null && root.card.imageEnabled
                    text: "Image"
                    onClicked: imageMenu.open()

                    BrandMenu {
                        id: imageMenu
                        objectName: "imageMenu"
                        y: parent.height

                        Instantiator {
                            model: root.card ? root.card.imageMenu : []

                            delegate: Action {
                                required property var modelData
                                text: modelData.title
                                onTriggered: root.card.render(modelData.raw)
                            }
                            onObjectAdded: (index, object) => imageMenu.insertAction(index, object)
                            onObjectRemoved: (index, object) => imageMenu.removeAction(object)
                        }
                        BrandMenuSeparator {
                        }
                        Action {
                            text: "Remove image (text only)"
                            enabled: root.card !== null && root.card.removeImageEnabled
                            onTriggered: root.card.removeImage()
                        }
                    }
                }
                ActionButton {
                    objectName: "reject"
                    visible: root.card !== null && root.card.rejectShown
                    enabled: root.card !== null && root.card.rejectEnabled
                    text: "Reject"
                    onClicked: root.card.reject()
                }
            }
        }
    }
}
