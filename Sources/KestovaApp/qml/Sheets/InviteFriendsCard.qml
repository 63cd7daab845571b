import QtQuick
import QtQuick.Layouts
import Kestova

// A card that offers invitations at any time and, once friends joined,
// how many joined and the months earned. It presents its own invite sheet.
Card {
    id: card

    property ReferralCenter center: null
    property bool open: false

    objectName: "inviteFriendsCard"

    Component.onCompleted: if (center) center.loadIfNeeded()

    CardTitle {
        width: parent.width
        text: "Invite friends"
    }
    Note {
        objectName: "note"
        width: parent.width
        size: 13.5
        text: "Your friends get 25% off their first year, and you get a free month for each friend who joins."
    }
    BrandText {
        objectName: "counts"
        width: parent.width
        visible: text !== ""
        text: card.center ? card.center.countsLine : ""
        size: 13
        color: Brand.muted
    }
    Item {
        width: parent.width
        height: inviteButton.implicitHeight + 4

        GoldButton {
            id: inviteButton
            objectName: "inviteFriends"
            y: 4
            compact: true
            text: "Invite friends"
            onClicked: card.open = true
        }
    }

    Loader {
        active: card.open
        sourceComponent: Item {
            InviteSheet {
                center: card.center
                shown: true
                onDismissed: card.open = false
            }
        }
    }
}
