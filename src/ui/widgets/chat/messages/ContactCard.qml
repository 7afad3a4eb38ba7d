import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The box of a contact or business card: a round avatar, the name and the phone; tapping the
// phone copies it.
Rectangle {
    id: card

    property string name
    property string phone

    function copyPhone() {
        Links.copyToClipboard(card.phone)
        Shell.showMessageBar("Número copiado com sucesso! " + card.phone, "#057A55", 2000)
    }

    radius: 8
    color: "white"
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 20
    width: implicitWidth
    height: implicitHeight

    Row {
        id: row
        x: 10
        y: 10
        spacing: 8

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 20
            color: "#9CA3AF"
            Icon {
                anchors.centerIn: parent
                name: "person"
                color: "white"
                size: 26
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Label {
                objectName: "contactName"
                text: card.name
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 16
                color: Theme.text
            }
            Label {
                objectName: "contactPhone"
                text: card.phone
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.underline: true
                color: "#2196F3"
                Accessible.role: Accessible.Button
                Accessible.name: text
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.copyPhone()
                }
            }
        }
    }
}
