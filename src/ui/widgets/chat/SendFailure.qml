import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// Under a message the server did not take (a text, a file, a card): why, and the two ways on
// ("Tentar novamente" sends it once more, "Descartar" removes it). The reason is the client's
// own text, shown plain.
Column {
    id: failure

    required property Message message
    property string reason
    property real maxWidth: 280

    spacing: 0
    Accessible.role: Accessible.Grouping
    Accessible.name: "Mensagem não enviada: " + reason

    Row {
        anchors.right: parent.right
        spacing: 4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "errorOutline"
            color: Theme.danger
            size: 14
        }
        Label {
            objectName: "sendFailureReason"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: "Não enviada: " + failure.reason
            color: Theme.danger
            font.pixelSize: 12
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, failure.maxWidth - 18)
        }
    }
    Row {
        anchors.right: parent.right
        spacing: 4
        TextButton {
            objectName: "retrySendButton"
            text: "Tentar novamente"
            textColor: Theme.indigo
            font.pixelSize: 12
            onClicked: Chat.retrySend(failure.message)
        }
        TextButton {
            objectName: "discardSendButton"
            text: "Descartar"
            textColor: Theme.danger
            font.pixelSize: 12
            onClicked: Chat.discardSend(failure.message)
        }
    }
}
