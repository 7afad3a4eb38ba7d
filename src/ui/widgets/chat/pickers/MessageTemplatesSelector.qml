pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Puts one of the company's message templates, with the customer's name filled in, at the end
// of the composer's text. The search runs once typing pauses; the list has its own busy
// state, so the conversation behind stays as it is.
BottomSheet {
    id: sheet

    // The composer's text field.
    property TextArea textField: null

    objectName: "messageTemplatesSelector"

    onOpened: searchField.forceActiveFocus()

    function choose(text) {
        const filled = Chat.fillTemplate(text)
        const field = sheet.textField
        if (field) {
            const marks = "programEdit" in field
            if (marks)
                field.programEdit = true
            field.text = field.text + filled
            if (marks)
                field.programEdit = false
            field.cursorPosition = field.length
            // The operator chose this text: it is theirs to send.
            Chat.onTextChanged(field.text)
        }
        sheet.close()
    }

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            textFormat: Text.PlainText
            text: "Selecionar Modelo de Mensagem"
            font.pixelSize: 16
            font.bold: true
            color: Theme.text
        }
        TextField {
            id: searchField
            objectName: "templateSearch"
            Layout.fillWidth: true
            placeholderText: "Buscar modelo"
            Accessible.name: placeholderText
            leftPadding: 40
            onTextEdited: Chat.searchTemplatesDebounced(searchField.text)
            Icon {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                color: Theme.muted
                size: 20
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 320
            LoadingIndicator {
                anchors.fill: parent
                color: "transparent"
                visible: Chat.isLoadingTemplates
            }
            Label {
                objectName: "templatesEmpty"
                anchors.fill: parent
                visible: !Chat.isLoadingTemplates && Chat.messageTemplates.count === 0
                textFormat: Text.PlainText
                text: "Nenhum modelo encontrado."
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.muted
            }
            ListView {
                objectName: "templateList"
                anchors.fill: parent
                visible: !Chat.isLoadingTemplates && Chat.messageTemplates.count > 0
                clip: true
                model: Chat.messageTemplates
                ScrollBar.vertical: ScrollBar {}
                delegate: PickerRow {
                    required property TemplateMessage modelData
                    objectName: "templateRow"
                    iconName: "message"
                    iconColor: Theme.success
                    title: modelData ? modelData.trigger : ""
                    subtitle: modelData ? Chat.fillTemplate(modelData.message) : ""
                    subtitleLines: 3
                    onClicked: if (modelData) sheet.choose(modelData.message)
                }
            }
        }
        FilledButton {
            objectName: "cancelTemplates"
            Layout.alignment: Qt.AlignRight
            text: "Cancelar"
            fill: Theme.danger
            onClicked: sheet.close()
        }
    }
}
