import QtQuick
import Zarvi.Ui

// A message pointing to an address-book contact: its name and number. Given a contactId (-1:
// none, the contact is given), the card looks the contact up (Chat.contactById) and again
// whenever the address book changes; the placeholder contact reads "Contato não encontrado" /
// "Número não disponível".
ContactCard {
    id: card

    property contact contact
    property real contactId: -1

    function lookUp() {
        if (contactId >= 0)
            contact = Chat.contactById(contactId)
    }

    objectName: "systemContact"
    name: contact.name
    phone: contact.phoneNumber

    onContactIdChanged: lookUp()
    Connections {
        target: Chat.contacts
        function onChanged() { card.lookUp() }
    }
}
