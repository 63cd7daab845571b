import QtQuick
import QtQuick.Layouts
import Kestova

// The strip that asks, right after something worked, to invite friends.
// It slides in from the top with a fade while the referral centre shows it
// and takes no space otherwise.
Item {
    id: root

    property ReferralCenter center: null
    readonly property bool shown: center !== null && center.showBanner

    objectName: "referralBanner"
    implicitHeight: shown ? box.implicitHeight + 16 : 0
    height: implicitHeight
    clip: true
    visible: height > 0

    Behavior on implicitHeight {
        NumberAnimation {
            duration: 200
            easing.type: Easing.OutCubic
        }
    }

    Rectangle {
        id: box

        objectName: "box"
        x: 16
        y: root.shown ? 12 : -implicitHeight
        width: root.width - 32
        implicitHeight: row.implicitHeight + 24
        height: implicitHeight
        radius: 12
        color: Brand.card
        border.width: 1
        border.color: Brand.tint(Brand.gold, 0.35)
        opacity: root.shown ? 1 : 0

        Behavior on y {
            NumberAnimation {
                duration: 200
                easing.type: Easing.OutCubic
            }
        }
        Behavior on opacity {
            NumberAnimation {
                duration: 200
                easing.type: Easing.OutCubic
            }
        }

        RowLayout {
            id: row

            anchors.fill: parent
            anchors.leftMargin: 18
            anchors.rightMargin: 18
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            spacing: 14

            Image {
                source: "image://symbol/gift.fill/gold"
                sourceSize: Qt.size(17, 17)
            }
            Text {
                objectName: "text"
                Layout.fillWidth: true
                text: "Glad it's working. Would you help me spread the word? Invite a friend: they get 25% off "
                      + "their first year, and you get a free month for each friend who joins."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Brand.text
                font.family: BrandFonts.sansFamily
                font.pixelSize: 13
            }
            Item {
                Layout.minimumWidth: 12
            }
            RowLayout {
                spacing: 10

                QuietButton {
                    objectName: "notNow"
                    compact: true
                    text: "Not now"
                    onClicked: root.center.dismissBanner()
                }
                GoldButton {
                    objectName: "invite"
                    compact: true
                    text: "Invite friends"
                    onClicked: root.center.openInvite()
                }
            }
        }
    }
}
