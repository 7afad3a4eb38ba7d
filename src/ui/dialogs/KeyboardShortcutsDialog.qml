pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The keyboard's list: what each shortcut does, opened with Ctrl+/ or F1.
Dialog {
    id: dialog

    property int overlayId: -1
    readonly property var shortcuts: [
        { "keys": "Ctrl+/  ·  F1", "does": "Mostrar os atalhos do teclado" },
        { "keys": "Ctrl+↓  ·  Ctrl+Tab", "does": "Próxima conversa da lista" },
        { "keys": "Ctrl+↑  ·  Ctrl+Shift+Tab", "does": "Conversa anterior da lista" },
        { "keys": "Ctrl+Shift+W", "does": "Primeiro atendimento em espera" },
        { "keys": "Ctrl+K  ·  Ctrl+F", "does": "Pesquisar atendimento" },
        { "keys": "Ctrl+L", "does": "Ir para o campo de mensagem (ou digite na conversa)" },
        { "keys": "Ctrl+R", "does": "Responder à mensagem selecionada na conversa" },
        { "keys": "↑ (campo vazio)", "does": "Editar a sua última mensagem" },
        { "keys": "Ctrl+M", "does": "Abrir o menu da conversa" },
        { "keys": "Ctrl+Shift+A", "does": "Anexar" },
        { "keys": "Enter", "does": "Enviar a mensagem" },
        { "keys": "Shift+Enter", "does": "Nova linha na mensagem" },
        { "keys": "Esc", "does": "Fechar a janela de cima ou cancelar a resposta" }
    ]

    objectName: "keyboardShortcutsDialog"
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 32 : 520)
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 12; color: "white" }
    onClosed: Navigator.closeOverlay(dialog.overlayId)

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            textFormat: Text.PlainText
            text: "Atalhos do teclado"
            font.pixelSize: 20
            font.bold: true
            color: Theme.text
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 24
            rowSpacing: 8
            Repeater {
                model: dialog.shortcuts
                delegate: Label {
                    required property var modelData
                    required property int index
                    textFormat: Text.PlainText
                    text: modelData.keys
                    font.bold: true
                    font.family: "monospace"
                    color: Theme.navy
                    Accessible.name: modelData.keys + ": " + modelData.does
                    Layout.row: index
                    Layout.column: 0
                }
            }
            Repeater {
                model: dialog.shortcuts
                delegate: Label {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: modelData.does
                    wrapMode: Text.Wrap
                    color: Theme.text
                    Layout.row: index
                    Layout.column: 1
                }
            }
        }
        FilledButton {
            objectName: "closeShortcuts"
            Layout.alignment: Qt.AlignRight
            text: "Fechar"
            fill: Theme.navy
            onClicked: dialog.close()
        }
    }
}
