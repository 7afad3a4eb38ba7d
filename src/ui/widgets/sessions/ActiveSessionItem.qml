import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// One of the operator's conversations: avatar with unread counter, name (and pin), preview,
// time of the last message and department box. Tapping opens the conversation.
AbstractButton {
    id: row

    property Session session
    readonly property Costumer costumer: session ? session.costumer : null
    readonly property bool isOpen: session !== null && Chat.session === session
    property int unseen: 0

    objectName: "activeSessionItem"
    implicitHeight: 72
    text: costumer ? costumer.name : ""
    Accessible.name: text
    Accessible.role: Accessible.ListItem
    hoverEnabled: true

    function readUnseen() { unseen = session ? Notifications.unseenMessages.count(session.id) : 0 }
    onSessionChanged: readUnseen()
    Component.onCompleted: readUnseen()
    Connections {
        target: Notifications.unseenMessages
        function onChanged(key) { if (key === -1 || (row.session && key === row.session.id)) row.readUnseen() }
    }

    onClicked: SessionOpening.openRow(session, false)

    background: Rectangle {
        color: row.session && row.session.hasNewMessages ? Theme.newMessages
             : row.isOpen ? Theme.selectedRow
             : row.hovered ? "#F9FAFB" : "transparent"
        border.width: row.session && row.session.hasNewMessages ? 1 : 0
        border.color: Theme.newMessagesBorder
        Rectangle {
            // the open conversation's marker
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

            Item {
                Layout.fillWidth: true
                implicitHeight: nameLabel.implicitHeight
                Label {
                    id: nameLabel
                    objectName: "nameLabel"
                    textFormat: Text.PlainText
                    width: Math.min(implicitWidth, parent.width - (pin.visible ? pin.width + 4 : 0))
                    text: row.text
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Icon {
                    id: pin
                    objectName: "pinIcon"
                    x: nameLabel.width + 4
                    anchors.verticalCenter: nameLabel.verticalCenter
                    name: "pin"
                    size: 14
                    color: Theme.navy
                    rotation: 45
                    visible: row.session !== null && row.session.isFixed
                }
            }

            SessionPreview {
                id: preview
                Layout.fillWidth: true
                Layout.preferredHeight: 20
                session: row.session
                holding: false
            }
        }

        ColumnLayout {
            Layout.rightMargin: 10
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 89
            spacing: 6

            Label {
                objectName: "timeLabel"
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignRight
                text: preview.texts.time
                font.pixelSize: 12
                color: Theme.muted
            }
            Rectangle {
                objectName: "departmentBox"
                readonly property string departmentName: preview.texts.departmentName
                Layout.alignment: Qt.AlignRight
                visible: departmentName !== ""
                implicitWidth: 89
                implicitHeight: 20
                radius: 5
                color: Theme.navy
                Label {
                    textFormat: Text.PlainText
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    text: parent.departmentName
                    color: Theme.textOnNavy
                    font.pixelSize: 11
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
        }
    }
}
