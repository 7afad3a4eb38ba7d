pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Sends one contact of the operator's address book to the session the sheet was opened for.
// Opening it clears the choice (one made in another conversation must not be sent here) and
// loads the book again; the choice and the sending flag live in the conversation controller.
BottomSheet {
    id: sheet

    property double sessionId: 0
    property bool started: false

    objectName: "contactSelector"
    busy: Chat.isSendingContact

    Component.onCompleted: Chat.openContactPicker()

    Connections {
        target: Chat
        function onContactSendFinished(error) {
            if (!sheet.started)
                return
            sheet.started = false
            // A failed card stays in the conversation as a failed bubble, with its retry.
            if (error !== "")
                Shell.showMessageBar("Erro ao enviar contato: " + error, Theme.danger)
            sheet.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        LoadingIndicator {
            Layout.fillWidth: true
            Layout.preferredHeight: 160
            color: "transparent"
            visible: Chat.contacts.count === 0 && Chat.isLoadingContacts
        }
        Label {
            objectName: "contactsEmpty"
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            visible: Chat.contacts.count === 0 && !Chat.isLoadingContacts
            textFormat: Text.PlainText
            text: "Nenhum contato encontrado."
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.muted
        }
        Label {
            visible: Chat.contacts.count > 0
            textFormat: Text.PlainText
            text: "Selecione um contato"
            font.pixelSize: 16
            font.bold: true
            color: Theme.text
        }
        ListView {
            id: list
            objectName: "contactPickerList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 360)
            visible: Chat.contacts.count > 0
            clip: true
            model: Chat.contacts
            ScrollBar.vertical: ScrollBar {}
            delegate: PickerRow {
                required property contact modelData
                objectName: "contactPickerRow"
                iconName: "addressBook"
                title: modelData.name
                subtitle: "Telefone: " + modelData.phoneNumber
                selected: Chat.selectedContactId === modelData.id
                onClicked: Chat.selectedContactId = modelData.id
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: Chat.contacts.count > 0
            spacing: 12
            FilledButton {
                objectName: "cancelContact"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancelar"
                fill: Theme.danger
                enabled: !Chat.isSendingContact
                onClicked: sheet.close()
            }
            FilledButton {
                objectName: "sendContact"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Enviar Contato"
                fill: Theme.success
                enabled: Chat.canSendContact
                onClicked: {
                    sheet.started = true
                    Chat.startSendContact(sheet.sessionId)
                }
            }
        }
    }
}
