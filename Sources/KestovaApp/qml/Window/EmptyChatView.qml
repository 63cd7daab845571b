import QtQuick
import QtQuick.Layouts
import Kestova

// What the main window shows while no recording is selected: the mark, the
// promise and where recordings come from. `folder` is the recordings
// folder as the user knows it ("~/Videos/Kestova"). While the account
// service is configured, the invite-friends card sits under the explanation.
// A call becomes content only through the Kestova service: without one the
// title promises what this computer does with it.
Rectangle {
    id: view

    required property string folder
    required property bool hasService
    property ReferralCenter referrals: null

    objectName: "emptyChatView"
    color: Brand.bg
    implicitWidth: 640
    implicitHeight: 480

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(view.width - 48, 640)
        spacing: 22

        LogoMark {
            Layout.alignment: Qt.AlignHCenter
            size: 56
        }

        SerifTitle {
            objectName: "title"
            Layout.fillWidth: true
            markup: view.hasService ? "Your next call is *already content.*"
                                    : "Your next call is *recorded on this computer.*"
            size: 34
            horizontalAlignment: Text.AlignHCenter
        }

        Text {
            objectName: "explanation"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(420, implicitWidth)
            Layout.maximumWidth: 420
            text: "Take a call in any app (Zoom, Meet, Teams and more). The recorder captures your side into "
                  + view.folder + " and it shows up here."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Brand.faint
            font.family: BrandFonts.sansFamily
            font.pixelSize: 15
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(metrics.height) + 4

            FontMetrics {
                id: metrics
                font.family: BrandFonts.sansFamily
                font.pixelSize: 15
            }
        }

        ViewSlot {
            objectName: "inviteCard"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 420
            Layout.topMargin: 8
            view: "InviteFriendsCard"
            active: view.referrals !== null && view.referrals.configured
            visible: active
            properties: ({
                    "center": view.referrals
                })
        }
    }
}
