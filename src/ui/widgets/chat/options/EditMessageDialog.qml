import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Edits the text of one of the operator's messages. The field starts with the message's text
// without markup; an empty field is refused with the "Erro" notice, anything else (spaces
// too) is sent and the dialog closes once the server took it. A failure keeps it open.
Dialog {
    id: dialog

    property int overlayId: -1
    property Message message
    property alias field: field

    objectName: "editMessageDialog"
    title: "Editar Mensagem"
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 32 : 480)
    padding: 24
    topPadding: 8

    background: Rectangle { radius: 12; color: "white"; border.color: "#E5E7EB" }

    header: Label {
        textFormat: Text.PlainText
        text: dialog.title
        horizontalAlignment: Text.AlignHCenter
        topPadding: 24
        bottomPadding: 8
        font.pixelSize: 18
        font.bold: true
        color: Theme.text
    }

    function save() {
        EditMessage.save(dialog.message, field.text)
    }

    Connections {
        target: EditMessage
        function onRejected(text) {
            Navigator.openOverlay(Navigator.Notice, "notice",
                                      { "title": "Erro", "text": text, "tone": "error", "placement": "bottom" })
        }
        function onSaved(saved) {
            if (saved === dialog.message)
                dialog.close()
        }
    }

    contentItem: Rectangle {
        implicitHeight: Math.min(200, Math.max(96, field.implicitHeight + 16))
        radius: 8
        color: "white"
        border.width: 1
        border.color: field.activeFocus ? Theme.indigo : "#D1D5DB"

        Flickable {
            id: flick
            anchors.fill: parent
            anchors.margins: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: field.implicitHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            TextArea.flickable: TextArea {
                id: field
                objectName: "editField"
                placeholderText: "Digite sua mensagem..."
                placeholderTextColor: "#9E9E9E"
                wrapMode: TextEdit.Wrap
                font.pixelSize: 14
                color: Theme.text
                background: null
                padding: 0
                focus: true
                selectByMouse: true
                Accessible.name: placeholderText
                KeyNavigation.priority: KeyNavigation.BeforeItem
                KeyNavigation.tab: cancelButton
            }
        }
    }

    footer: RowLayout {
        spacing: 16
        FilledButton {
            id: cancelButton
            objectName: "cancelButton"
            Layout.leftMargin: 24
            Layout.bottomMargin: 20
            text: "Cancelar"
            fill: Theme.danger
            KeyNavigation.tab: saveButton
            KeyNavigation.backtab: field
            onClicked: dialog.close()
        }
        Item { Layout.fillWidth: true }
        FilledButton {
            id: saveButton
            objectName: "saveButton"
            Layout.rightMargin: 24
            Layout.bottomMargin: 20
            text: "Salvar"
            fill: Theme.success
            KeyNavigation.tab: field
            KeyNavigation.backtab: cancelButton
            onClicked: dialog.save()
        }
    }

    // Filled once, when the dialog is made: later changes to the message don't overwrite what
    // the operator is writing.
    Component.onCompleted: field.text = dialog.message ? EditMessage.initialText(dialog.message) : ""
    onOpened: {
        field.forceActiveFocus()
        field.cursorPosition = field.length
    }
    onClosed: Navigator.closeOverlay(overlayId)
}
