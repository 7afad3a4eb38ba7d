import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// One session found by the search: the customer's picture and name, and whether the session is
// the operator's ("Ativo") or still waiting ("Em Espera"). Roles of its row (SessionRows).
AbstractButton {
    id: row

    required property Session session
    required property string name
    required property string avatar
    required property string statusText
    property color statusColor: "#0288D1"
    property bool current: false

    objectName: "searchResultItem"
    implicitHeight: 68
    focusPolicy: Qt.NoFocus // the list takes the keyboard and moves between results
    text: name
    Accessible.name: text
    Accessible.description: statusText
    Accessible.role: Accessible.ListItem
    hoverEnabled: true

    background: Rectangle {
        color: row.down ? "#EEF2FF" : row.hovered ? "#F9FAFB" : "transparent"
        border.width: row.current || row.visualFocus ? 2 : 0
        border.color: Theme.indigo
        radius: row.current ? 4 : 0
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 76
            height: 1
            color: "#E5E7EB"
        }
    }

    contentItem: RowLayout {
        spacing: 12

        SessionAvatar {
            Layout.leftMargin: 16
            Layout.alignment: Qt.AlignVCenter
            pictureUrl: row.avatar
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 12
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Label {
                objectName: "nameLabel"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.text
                font.pixelSize: 16
                font.bold: true
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Label {
                objectName: "statusLabel"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.statusText
                font.pixelSize: 14
                color: row.statusColor
            }
        }
    }
}
