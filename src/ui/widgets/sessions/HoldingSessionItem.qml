import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// A waiting session: avatar with unread counter, name, preview, creation time and a green dot
// while it has new messages. Tapping opens it (the take is offered in the conversation).
// Everything it shows is a role of its row (SessionRows).
AbstractButton {
    id: row

    required property Session session
    required property string name
    required property string avatar
    required property string previewKind
    required property string previewText
    required property string previewIcon
    required property string timeText
    required property int unseen
    required property bool open
    required property bool hasNewMessages
    readonly property bool isOpen: open
    // The preview's width depends on this row's time and dot: the row's model cuts its markup
    // to it (SessionRows.setRowPreviewWidth).
    readonly property real previewWidth: preview.width

    objectName: "holdingSessionItem"
    implicitHeight: 72
    text: name
    Accessible.name: text
    Accessible.role: Accessible.ListItem
    hoverEnabled: true

    onClicked: SessionOpening.openRow(session, true)

    background: Rectangle {
        color: row.hasNewMessages ? Theme.newMessages
             : row.isOpen ? Theme.selectedRow
             : row.hovered ? "#F9FAFB" : "transparent"
        border.width: row.visualFocus ? 2 : row.hasNewMessages ? 1 : 0
        border.color: row.visualFocus ? Theme.indigo : Theme.newMessagesBorder
        Rectangle {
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
                kind: row.previewKind
                text: row.previewText
                icon: row.previewIcon
            }
        }

        RowLayout {
            Layout.rightMargin: 12
            Layout.alignment: Qt.AlignVCenter
            spacing: 10
            Label {
                objectName: "timeLabel"
                textFormat: Text.PlainText
                text: row.timeText
                font.pixelSize: 12
                color: Theme.muted
            }
            Rectangle {
                objectName: "newMessagesDot"
                visible: row.hasNewMessages
                width: 10
                height: 10
                radius: 5
                color: Theme.success
            }
        }
    }
}
