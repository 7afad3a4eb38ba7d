pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The new-conversation form: the channel to write from, then a phone number with its country
// or a contact of the address book, and the start. The wide form's texts start empty at each
// opening; the narrow form keeps its texts in the account between openings. The start closes
// the form by its overlay once the server has made the session; on a refusal the form stays
// open and the account tells the outcome.
Dialog {
    id: dialog

    property int overlayId: -1
    property bool narrow: false

    objectName: "startNewSessionDialog"
    modal: true
    focus: true
    anchors.centerIn: parent
    width: narrow ? (parent ? parent.width - 16 : 360) : Math.min(500, parent ? parent.width - 32 : 500)
    height: Math.min(implicitHeight, parent ? parent.height - (narrow ? 16 : 32) : implicitHeight)
    padding: 20
    closePolicy: Account.isStarting ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle { radius: 16; color: "#F3F4F6" }

    Component.onCompleted: {
        if (dialog.narrow) {
            phone.text = Account.phoneText
            searchField.text = Account.searchText
        }
        // The form starts on the only channel there is; with several the operator chooses.
        if (!Account.selectedChannelId && Account.channels.count === 1)
            Account.selectedChannelId = Account.channels.get(0).id
    }
    onOpened: (Account.contactMode ? searchField : phone.numberInput).forceActiveFocus()
    onClosed: Navigator.closeOverlay(dialog.overlayId)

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
    function start() {
        Account.startFromForm(phone.text, dialog.overlayId, dialog.narrow)
    }

    contentItem: ScrollView {
        id: scroller
        clip: true
        contentWidth: availableWidth

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 12

            Label {
                objectName: "newSessionTitle"
                textFormat: Text.PlainText
                text: "Iniciar Atendimento"
                font.pixelSize: 20
                font.bold: true
                color: Theme.text
            }

            Label { textFormat: Text.PlainText; text: dialog.narrow ? "Canal: " : "Canal"; color: Theme.text }
            ComboBox {
                id: channelBox
                objectName: "channelBox"
                Layout.fillWidth: true
                Accessible.name: "Canal"
                model: Account.channels
                displayText: currentIndex >= 0 ? dialog.channelText(currentIndex) : ""
                currentIndex: dialog.channelIndex(Account.selectedChannelId)
                contentItem: Label {
                    textFormat: Text.PlainText
                    leftPadding: 12
                    text: channelBox.displayText
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
                delegate: ItemDelegate {
                    id: channelRow
                    required property int index
                    width: ListView.view.width
                    highlighted: channelBox.highlightedIndex === index
                    Accessible.name: dialog.channelText(channelRow.index)
                    contentItem: Label {
                        textFormat: Text.PlainText
                        text: dialog.channelText(channelRow.index)
                        elide: Text.ElideRight
                    }
                }
                onActivated: function(index) { Account.selectedChannelId = Account.channels.get(index).id }
            }

            PhoneNumberField {
                id: phone
                objectName: "phoneNumberField"
                Layout.fillWidth: true
                visible: !Account.contactMode
                label: dialog.narrow ? "Insira o telefone" : "Telefone"
                onTextChanged: if (dialog.narrow) Account.phoneText = phone.text
                numberInput.onAccepted: dialog.start()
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
                    onTextChanged: {
                        if (dialog.narrow)
                            Account.searchText = searchField.text
                    }
                    onTextEdited: Account.searchContactsDebounced(searchField.text)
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
                        anchors.margins: 1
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
                        ScrollBar.vertical: ScrollBar {}
                        delegate: ItemDelegate {
                            id: contactRow
                            required property contact modelData
                            objectName: "contactRow"
                            width: ListView.view.width
                            Accessible.name: contactRow.modelData.name
                            contentItem: ColumnLayout {
                                spacing: 2
                                Label {
                                    textFormat: Text.PlainText
                                    text: contactRow.modelData.name
                                    font.bold: true
                                    color: Theme.text
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Label {
                                    textFormat: Text.PlainText
                                    text: contactRow.modelData.token
                                    color: "#6B7280"
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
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
                iconName: Account.contactMode ? "phone" : "addressBook"
                text: Account.contactMode ? "Digitar Telefone" : "Selecionar da Agenda"
                onClicked: {
                    Account.toggleContactMode()
                    if (Account.contactMode) {
                        Account.searchContacts(searchField.text)
                        searchField.forceActiveFocus()
                    } else {
                        phone.numberInput.forceActiveFocus()
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                FilledButton {
                    objectName: "cancelButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Cancelar"
                    fill: Theme.danger
                    enabled: !Account.isStarting
                    onClicked: dialog.close()
                }
                FilledButton {
                    objectName: "startButton"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: "Iniciar Atendimento"
                    fill: Theme.success
                    enabled: !Account.isStarting
                    onClicked: dialog.start()
                }
            }
        }
    }
}
