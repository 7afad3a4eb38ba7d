import QtQuick
import Zarvi.Ui

// A business card (vCard) message: the card's name and formatted phone.
ContactCard {
    property string vcard

    readonly property var card: MessageViews.readVCard(vcard)

    objectName: "contactMessage"
    name: card.name
    phone: card.phone
}
