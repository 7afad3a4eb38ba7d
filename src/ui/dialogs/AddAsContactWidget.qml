import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Adds the open session's customer to the company's address book. The fields are filled once,
// when the dialog opens (name and read-only number from the customer), so what the operator
// types stays whatever else changes. "Adicionar" is pressed once; an exact empty name is
// refused here, everything else is the server's to judge.
Dialog {
    id: dialog

    property int overlayId: -1
    // The open session when the dialog opened.
    property Session session: null
    property bool started: false

    objectName: "addAsContactDialog"
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 32 : 460)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    padding: 20
    closePolicy: Chat.isAddingContact ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Component.onCompleted: {
        dialog.session = Chat.session
        const costumer = dialog.session ? dialog.session.costumer : null
        nameField.text = costumer ? costumer.name : ""
        numberField.text = costumer ? costumer.token : ""
    }

    background: Rectangle { radius: 8; color: "white" }

    function submit() {
        if (nameField.text === "") {
            Navigator.openOverlay(Navigator.Notice, "notice", { "title": "Erro", "text": "O campo Nome é obrigatório." })
            return
        }
        dialog.started = true
        Chat.startAddContact(notesField.text, numberField.text, nameField.text, nicknameField.text, dialog.overlayId)
    }

    contentItem: ScrollView {
        id: scroller
        clip: true
        contentWidth: availableWidth

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 12

            Label {
                objectName: "addContactTitle"
                textFormat: Text.PlainText
                text: "Adicionar à Agenda"
                font.pixelSize: 20
                font.bold: true
                color: Theme.text
            }

            Label { textFormat: Text.PlainText; text: "Nome *"; color: Theme.text }
            TextField {
                id: nameField
                objectName: "nameField"
                Layout.fillWidth: true
                Accessible.name: "Nome"
                enabled: !Chat.isAddingContact
            }
            Label { textFormat: Text.PlainText; text: "Apelido"; color: Theme.text }
            TextField {
                id: nicknameField
                objectName: "nicknameField"
                Layout.fillWidth: true
                placeholderText: "Apelido"
                Accessible.name: "Apelido"
                enabled: !Chat.isAddingContact
            }
            Label { textFormat: Text.PlainText; text: "Número *"; color: Theme.text }
            TextField {
                id: numberField
                objectName: "numberField"
                Layout.fillWidth: true
                readOnly: true
                Accessible.name: "Número"
            }
            Label { textFormat: Text.PlainText; text: "Observações"; color: Theme.text }
            TextArea {
                id: notesField
                objectName: "notesField"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(implicitHeight, font.pixelSize * 3 * 1.4 + topPadding + bottomPadding)
                placeholderText: "Observações"
                wrapMode: TextEdit.Wrap
                Accessible.name: "Observações"
                enabled: !Chat.isAddingContact
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                FilledButton {
                    objectName: "cancelButton"
                    text: "Cancelar"
                    fill: Theme.danger
                    enabled: !Chat.isAddingContact
                    onClicked: dialog.close()
                }
                Item { Layout.fillWidth: true }
                LoadingIndicator {
                    objectName: "addingIndicator"
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    color: "transparent"
                    visible: Chat.isAddingContact
                }
                FilledButton {
                    objectName: "addButton"
                    text: "Adicionar"
                    fill: Theme.success
                    enabled: !Chat.isAddingContact
                    onClicked: dialog.submit()
                }
            }
        }
    }

    Connections {
        target: Chat
        function onContactAddFinished(succeeded, message) {
            if (!dialog.started)
                return
            dialog.started = false
            Navigator.openOverlay(Navigator.Notice, "notice", {
                "title": succeeded ? "Sucesso" : "Erro", "text": message,
                "placement": "bottom", "tone": succeeded ? "success" : "error" })
        }
    }

    onClosed: Navigator.closeOverlay(overlayId)
}
