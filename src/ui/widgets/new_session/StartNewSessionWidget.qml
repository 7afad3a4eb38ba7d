pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The new-conversation form: the channel to write from, then a phone number with its country
// or a contact of the address book, and the start. The wide form's texts start empty at each
// opening; the narrow form keeps its texts in the account between openings. The form is closed
// by the start itself (its own overlay or page) and stays open on a failure; the account tells
// the outcome.
ColumnLayout {
    id: form

    property bool narrow: false
    // The dialog's overlay; 0 for the narrow form's page.
    property int overlayId: 0
    signal cancelled()

    spacing: 12

    Component.onCompleted: {
        if (form.narrow) {
            phone.text = Account.phoneText
            searchField.text = Account.searchText
        }
    }

    Label {
        objectName: "newSessionTitle"
        textFormat: Text.PlainText
        text: "Iniciar Atendimento"
        font.pixelSize: 20
        font.bold: true
        color: Theme.text
    }

    Label { textFormat: Text.PlainText; text: form.narrow ? "Canal: " : "Canal"; color: Theme.text }
    ComboBox {
        id: channelBox
        objectName: "channelBox"
        Layout.fillWidth: true
        Accessible.name: "Canal"
        model: Account.channels
        textRole: "display"
        displayText: currentIndex >= 0 ? form.channelText(currentIndex) : ""
        currentIndex: form.channelIndex(Account.selectedChannelId)
        delegate: ItemDelegate {
            id: channelRow
            required property int index
            width: ListView.view.width
            contentItem: Label {
                textFormat: Text.PlainText
                text: form.channelText(channelRow.index)
                elide: Text.ElideRight
            }
            onClicked: Account.selectedChannelId = Account.channels.get(channelRow.index).id
        }
    }

    function channelText(index) {
        const channel = Account.channels.get(index)
        return channel ? channel.name + " - (" + channel.token + ")" : ""
    }
    function channelIndex(id) {
        for (let i = 0; i < Account.channels.count; ++i) {
            if (Account.channels.get(i).id === id)
                return i
        }
        return -1
    }

    PhoneNumberField {
        id: phone
        objectName: "phoneNumberField"
        Layout.fillWidth: true
        visible: !Account.contactMode
        label: form.narrow ? "Insira o telefone" : "Telefone"
        onTextChanged: if (form.narrow) Account.phoneText = phone.text
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: Account.contactMode
        spacing: 8
        TextField {
            id: searchField
            objectName: "contactSearchField"
            Layout.fillWidth: true
            placeholderText: "Pesquisar Contato"
            Accessible.name: placeholderText
            onTextEdited: {
                if (form.narrow)
                    Account.searchText = searchField.text
                Account.searchContactsDebounced(searchField.text)
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 300
            radius: 8
            border.color: "#A6A6A6"
            color: "transparent"
            LoadingIndicator {
                objectName: "contactsLoading"
                anchors.fill: parent
                color: "transparent"
                visible: Account.isSearchingContacts
            }
            ListView {
                objectName: "contactList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                visible: !Account.isSearchingContacts
                model: Account.contacts
                delegate: ItemDelegate {
                    id: contactRow
                    required property contact modelData
                    width: ListView.view.width
                    Accessible.name: contactRow.modelData.name
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label { textFormat: Text.PlainText; text: contactRow.modelData.name; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { textFormat: Text.PlainText; text: contactRow.modelData.token; color: "#6B7280"; elide: Text.ElideRight; Layout.fillWidth: true }
                    }
                    onClicked: phone.text = Account.pickContact(contactRow.modelData.token)
                }
            }
        }
    }

    FilledButton {
        objectName: "modeButton"
        Layout.fillWidth: true
        fill: Theme.navy
        text: Account.contactMode ? "Digitar Telefone" : "Selecionar da Agenda"
        onClicked: {
            Account.toggleContactMode()
            if (Account.contactMode)
                Account.searchContacts(searchField.text)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        FilledButton {
            objectName: "cancelButton"
            Layout.fillWidth: true
            text: "Cancelar"
            fill: Theme.danger
            enabled: !Account.isStarting
            onClicked: form.cancelled()
        }
        FilledButton {
            objectName: "startButton"
            Layout.fillWidth: true
            text: "Iniciar Atendimento"
            fill: Theme.success
            enabled: !Account.isStarting
            onClicked: Account.startFromForm(phone.text, form.overlayId, form.narrow)
        }
    }
}
