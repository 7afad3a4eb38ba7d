import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// What stands in place of a deleted customer message: a "blocked" icon and the italic notice.
Rectangle {
    id: deleted

    property color iconColor: Theme.deleted
    property color textColor: Theme.deleted

    objectName: "deletedMessage"
    radius: 8
    color: "transparent"
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        spacing: 4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "block"
            color: deleted.iconColor
            size: 18
        }
        Label {
            objectName: "deletedText"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: "Mensagem apagada."
            font.italic: true
            color: deleted.textColor
        }
    }
}
