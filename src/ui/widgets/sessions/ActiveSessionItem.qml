import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// One of the operator's conversations: avatar with unread counter, name (and pin), preview,
// time of the last message and department box. Tapping opens the conversation. Everything it
// shows is a role of its row (SessionRows).
AbstractButton {
    id: row

    required property Session session
    required property string name
    required property string avatar
    required property string previewKind
    required property string previewText
    required property string previewIcon
    required property string timeText
    required property string departmentName
    required property int unseen
    required property bool open
    required property bool pinned
    required property bool hasNewMessages
    readonly property bool isOpen: open

    objectName: "activeSessionItem"
    implicitHeight: 72
    text: name
    Accessible.name: text
    Accessible.role: Accessible.ListItem
    hoverEnabled: true

    onClicked: SessionOpening.openRow(session, false)

    background: Rectangle {
        color: row.hasNewMessages ? Theme.newMessages
             : row.isOpen ? Theme.selectedRow
             : row.hovered ? "#F9FAFB" : "transparent"
        border.width: row.visualFocus ? 2 : row.hasNewMessages ? 1 : 0
        border.color: row.visualFocus ? Theme.indigo : Theme.newMessagesBorder
        Rectangle {
            // the open conversation's marker
            visible: row.isOpen
            width: 3
            height: parent.height
            color: Theme.navy
        }
        Rectangle {
            visible: !row.hasNewMessages
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.rowLine
        }
    }

    // The preview's width is the row's less 183 (the avatar and its margin, the spacings, the
    // time column): ActiveSessionsWidget gives its rows' model that width.
    contentItem: RowLayout {
        spacing: 12

        SessionAvatar {
            Layout.leftMargin: 12
            Layout.alignment: Qt.AlignVCenter
            pictureUrl: row.avatar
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
                    visible: row.pinned
                }
            }

            SessionPreview {
                id: preview
                Layout.fillWidth: true
                Layout.preferredHeight: 20
                kind: row.previewKind
                text: row.previewText
                icon: row.previewIcon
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
                text: row.timeText
                font.pixelSize: 12
                color: Theme.muted
            }
            Rectangle {
                objectName: "departmentBox"
                readonly property string departmentName: row.departmentName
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
