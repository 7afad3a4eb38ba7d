import QtQuick
import Zarvi.Ui

// A message pointing to an address-book contact (App.chat.contactById): its name and number;
// the placeholder contact reads "Contato não encontrado" / "Número não disponível".
ContactCard {
    property var contact

    objectName: "systemContact"
    name: contact ? contact.name : ""
    phone: contact ? contact.phoneNumber : ""
}
