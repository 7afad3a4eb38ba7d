import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// A waiting session: avatar with unread counter, name, preview, creation time and a green dot
// while it has new messages. Tapping opens it (the take is offered in the conversation).
AbstractButton {
    id: row

    property Session session
    readonly property Costumer costumer: session ? session.costumer : null
    readonly property bool isOpen: session !== null && Chat.session === session
    property int unseen: 0

    objectName: "holdingSessionItem"
    implicitHeight: 72
    text: costumer ? costumer.name : ""
    Accessible.name: text
    Accessible.role: Accessible.ListItem
    hoverEnabled: true

    function readUnseen() { unseen = session ? Notifications.unseenHoldingMessages.count(session.id) : 0 }
    onSessionChanged: readUnseen()
    Component.onCompleted: readUnseen()
    Connections {
        target: Notifications.unseenHoldingMessages
        function onChanged(key) { if (key === -1 || (row.session && key === row.session.id)) row.readUnseen() }
    }

    onClicked: SessionOpening.openRow(session, true)

    background: Rectangle {
        color: row.session && row.session.hasNewMessages ? Theme.newMessages
             : row.isOpen ? Theme.selectedRow
             : row.hovered ? "#F9FAFB" : "transparent"
        border.width: row.session && row.session.hasNewMessages ? 1 : 0
        border.color: Theme.newMessagesBorder
        Rectangle {
            visible: row.isOpen
            width: 3
            height: parent.height
            color: Theme.navy
        }
        Rectangle {
            visible: !(row.session && row.session.hasNewMessages)
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.rowLine
        }
    }

    contentItem: RowLayout {
        spacing: 12

        SessionAvatar {
            Layout.leftMargin: 12
            Layout.alignment: Qt.AlignVCenter
            pictureUrl: row.costumer ? Links.avatarUrl(row.costumer.profilePicture) : ""
            unseen: row.unseen
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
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
            SessionPreview {
                id: preview
                Layout.fillWidth: true
                Layout.preferredHeight: 20
                session: row.session
                holding: true
            }
        }

        RowLayout {
            Layout.rightMargin: 12
            Layout.alignment: Qt.AlignVCenter
            spacing: 10
            Label {
                objectName: "timeLabel"
                textFormat: Text.PlainText
                text: preview.texts.time
                font.pixelSize: 12
                color: Theme.muted
            }
            Rectangle {
                objectName: "newMessagesDot"
                visible: row.session !== null && row.session.hasNewMessages
                width: 10
                height: 10
                radius: 5
                color: Theme.success
            }
        }
    }
}
