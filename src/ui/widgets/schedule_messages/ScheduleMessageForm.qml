pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The scheduling form, new or editing `record`. The general form takes the customer as a
// typed number or an address-book contact; the conversation form (forSession) schedules for
// the open conversation's customer. What is typed lives in the scheduling controller, so a
// form closed by a tap outside (or rebuilt) comes back as it was left.
Dialog {
    id: form

    property int overlayId: -1
    property bool forSession: false
    // The record being edited; none for a new message.
    property var record: undefined
    readonly property bool editing: form.record !== undefined && form.record !== null
    property bool started: false
    readonly property bool wide: parent ? Shell.isDesktop(parent.width) : false

    modal: true
    focus: true
    anchors.centerIn: parent
    // A third of a wide window, never narrower than a usable form nor wider than the window.
    width: {
        if (!parent)
            return 480
        const available = parent.width - 16
        return Math.min(available, form.wide ? Math.max(420, parent.width * 0.3) : available)
    }
    height: Math.min(implicitHeight, parent ? parent.height - 16 : implicitHeight)
    padding: 20
    closePolicy: Schedule.isSaving ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 12; color: "white" }

    Component.onCompleted: {
        if (form.editing)
            Schedule.loadDataFromRecord(form.record)
        messageField.text = Schedule.messageField
        if (!form.forSession) {
            phone.text = Schedule.phoneField
            searchField.text = Schedule.contactSearchField
        }
    }
    onClosed: Navigator.closeOverlay(form.overlayId)
    onOpened: (form.forSession || Account.contactMode ? messageField : phone.numberInput).forceActiveFocus()
    // The window's Escape must not close the form while its save runs.
    readonly property bool saving: form.started && Schedule.isSaving
    onSavingChanged: Navigator.setOverlayDismissable(form.overlayId, !form.saving)

    Connections {
        target: Schedule
        function onSaveFinished(succeeded, message) {
            if (!form.started)
                return
            form.started = false
            Navigator.openOverlay(Navigator.Notice, "notice", {
                "title": succeeded ? "Sucesso" : "Erro", "text": message,
                "placement": "bottom", "tone": succeeded ? "success" : "error" })
        }
    }

    function channelText(index) {
        const channel = Account.channels.get(index)
        return channel ? channel.name + " - (" + channel.token + ")" : ""
    }
    function channelIndex(id) {
        for (let i = 0; i < Account.channels.count; ++i)
            if (Account.channels.get(i).id === id)
                return i
        return -1
    }
    // "2025-03-01 14:30:00.000" as "01/03/2025 14:30".
    function shownDate(text) {
        if (text.length < 16)
            return "Selecione a data"
        return text.substring(8, 10) + "/" + text.substring(5, 7) + "/" + text.substring(0, 4) + " " + text.substring(11, 16)
    }
    function openDatePicker() {
        const at = Schedule.scheduledAt
        const props = {}
        if (at.length >= 16)
            props.initial = new Date(+at.substring(0, 4), +at.substring(5, 7) - 1, +at.substring(8, 10),
                                     +at.substring(11, 13), +at.substring(14, 16))
        Navigator.openOverlay(Navigator.Dialog, "dateTimePicker", props)
    }
    function cancel() {
        Navigator.closeOverlay(form.overlayId)
        Schedule.clearForm()
    }
    function save() {
        form.started = true
        Schedule.startSave(form.forSession, form.editing ? form.record : null, form.overlayId)
    }

    contentItem: ScrollView {
        id: scroller
        clip: true
        contentWidth: availableWidth

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 12

            Label {
                objectName: "scheduleFormTitle"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: form.editing ? "Editar Mensagem Agendada" : "Agendar Nova Mensagem"
                font.pixelSize: 20
                font.bold: true
                color: Theme.text
                wrapMode: Text.Wrap
            }

            Label { textFormat: Text.PlainText; text: "Canal"; color: Theme.text }
            ComboBox {
                id: channelBox
                objectName: "scheduleChannelBox"
                Layout.fillWidth: true
                Accessible.name: "Canal"
                model: Account.channels
                currentIndex: form.channelIndex(Account.selectedChannelId)
                displayText: currentIndex >= 0 ? form.channelText(currentIndex) : ""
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
                    Accessible.name: form.channelText(channelRow.index)
                    contentItem: Label {
                        textFormat: Text.PlainText
                        text: form.channelText(channelRow.index)
                        elide: Text.ElideRight
                    }
                }
                onActivated: function(index) { Account.selectedChannelId = Account.channels.get(index).id }
            }

            FilledButton {
                objectName: "scheduleModeButton"
                Layout.fillWidth: true
                visible: !form.forSession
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

            ColumnLayout {
                Layout.fillWidth: true
                visible: !form.forSession && Account.contactMode
                spacing: 8
                TextField {
                    id: searchField
                    objectName: "scheduleContactSearch"
                    Layout.fillWidth: true
                    placeholderText: "Pesquisar Contato"
                    Accessible.name: placeholderText
                    onTextChanged: Schedule.contactSearchField = searchField.text
                    onTextEdited: Account.searchContactsDebounced(searchField.text)
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 150
                    radius: 8
                    border.color: "#D1D5DB"
                    color: "transparent"
                    LoadingIndicator {
                        anchors.fill: parent
                        anchors.margins: 1
                        color: "transparent"
                        visible: Account.isSearchingContacts
                    }
                    ListView {
                        objectName: "scheduleContactList"
                        anchors.fill: parent
                        anchors.margins: 1
                        clip: true
                        visible: !Account.isSearchingContacts
                        model: Account.contacts
                        ScrollBar.vertical: ScrollBar {}
                        delegate: ItemDelegate {
                            id: contactRow
                            required property contact modelData
                            objectName: "scheduleContactRow"
                            width: ListView.view.width
                            Accessible.name: contactRow.modelData.name
                            contentItem: ColumnLayout {
                                spacing: 2
                                Label {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: contactRow.modelData.name
                                    font.bold: true
                                    color: Theme.text
                                    elide: Text.ElideRight
                                }
                                Label {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    text: contactRow.modelData.token
                                    color: Theme.muted
                                    elide: Text.ElideRight
                                }
                            }
                            onClicked: {
                                Schedule.pickContact(contactRow.modelData.token, contactRow.modelData.id)
                                phone.text = Schedule.phoneField
                                phone.numberInput.forceActiveFocus()
                            }
                        }
                    }
                }
            }

            PhoneNumberField {
                id: phone
                objectName: "schedulePhoneField"
                Layout.fillWidth: true
                visible: !form.forSession && !Account.contactMode
                label: "Telefone"
                numberInput.placeholderText: "Digite o número do cliente"
                onTextChanged: Schedule.phoneField = phone.text
            }

            GridLayout {
                Layout.fillWidth: true
                columns: form.width >= 440 ? 2 : 1
                columnSpacing: 12
                rowSpacing: 12
                ScheduleFormBox {
                    objectName: "scheduleDateBox"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Data e Hora"
                    iconName: "timer"
                    value: form.shownDate(Schedule.scheduledAt)
                    onClicked: form.openDatePicker()
                }
                ScheduleFormBox {
                    id: operatorBox
                    objectName: "scheduleOperatorBox"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Transferir para Operador"
                    iconName: "swap"
                    value: Schedule.transferTargetName
                    onClicked: operatorMenu.open()
                    Menu {
                        id: operatorMenu
                        objectName: "scheduleOperatorMenu"
                        y: operatorBox.height
                        MenuItem {
                            text: "Não Transferir"
                            Accessible.name: text
                            onTriggered: Schedule.transferredOperatorId = 0
                        }
                        Instantiator {
                            model: Chat.operators
                            delegate: MenuItem {
                                required property operator modelData
                                text: modelData.name
                                Accessible.name: text
                                onTriggered: Schedule.transferredOperatorId = modelData.id
                            }
                            onObjectAdded: function(index, object) { operatorMenu.insertItem(index + 1, object) }
                            onObjectRemoved: function(index, object) { operatorMenu.removeItem(object) }
                        }
                    }
                }
            }

            Label { textFormat: Text.PlainText; text: "Mensagem"; color: Theme.text }
            ScrollView {
                Layout.fillWidth: true
                // Five lines, then it scrolls.
                Layout.preferredHeight: Math.min(messageField.implicitHeight, messageField.font.pixelSize * 1.5 * 5 + 24)
                TextArea {
                    id: messageField
                    objectName: "scheduleMessageField"
                    placeholderText: "Digite a mensagem que será enviada"
                    Accessible.name: placeholderText
                    wrapMode: TextEdit.Wrap
                    // Tab moves on to the buttons, as in every other field of the form.
                    Keys.onTabPressed: function(event) {
                        const next = messageField.nextItemInFocusChain(true)
                        if (next && next !== messageField)
                            next.forceActiveFocus(Qt.TabFocusReason)
                    }
                    onTextChanged: {
                        Schedule.messageField = messageField.text
                        Schedule.message = messageField.text
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Item { Layout.fillWidth: true }
                FilledButton {
                    objectName: "scheduleCancel"
                    text: "Cancelar"
                    fill: Theme.danger
                    enabled: !Schedule.isSaving
                    onClicked: form.cancel()
                }
                FilledButton {
                    objectName: "scheduleSave"
                    text: form.editing ? "Atualizar" : "Agendar"
                    fill: Theme.success
                    enabled: !Schedule.isSaving
                    onClicked: form.save()
                }
            }
        }
    }
}
