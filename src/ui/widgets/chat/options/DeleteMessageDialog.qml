import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Asks before deleting one of the operator's messages. "Deletar" closes the dialog first and
// then deletes; a failure is only logged.
Dialog {
    id: dialog

    property int overlayId: -1
    property Message message

    objectName: "deleteMessageDialog"
    title: "Deletar Mensagem"
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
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

    contentItem: Label {
        objectName: "deleteQuestion"
        textFormat: Text.PlainText
        text: "Tem certeza que deseja deletar esta mensagem?"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.text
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
            focus: true
            onClicked: dialog.close()
        }
        Item { Layout.fillWidth: true }
        FilledButton {
            objectName: "deleteButton"
            Layout.rightMargin: 24
            Layout.bottomMargin: 20
            text: "Deletar"
            fill: Theme.success
            onClicked: {
                const message = dialog.message
                dialog.close()
                DeleteMessage.confirmDelete(message)
            }
        }
    }

    onClosed: Navigator.closeOverlay(overlayId)
}
