import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// What both conversation headers show: a bar 56 high with the customer's picture, name,
// " + " and number, and the session's tags (a tap refreshes the company's tags and opens the
// tags dialog); a back arrow on the narrow page; room for the session menu at the right end.
Rectangle {
    id: bar

    property Session session
    property User user
    property bool showBack: false
    // The session menu's place.
    default property alias actions: actionsRow.data
    readonly property Costumer costumer: session ? session.costumer : null

    signal backRequested()
    signal tagsTapped()

    onTagsTapped: {
        if (!bar.session || bar.session.id === 0)
            return
        Tags.loadTags()
        tagActions.showTagsDialog(bar.session)
    }

    ChatActions { id: tagActions; session: bar.session }

    implicitHeight: 56
    height: 56
    color: "white"

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "#E5E7EB"
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.showBack ? 4 : 12
        anchors.rightMargin: 8
        spacing: 10

        ToolButton {
            id: back
            objectName: "backButton"
            visible: bar.showBack
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            display: AbstractButton.IconOnly
            text: "Voltar"
            ToolTip.text: "Voltar"
            ToolTip.visible: hovered
            Accessible.name: "Voltar"
            onClicked: bar.backRequested()
            contentItem: Item {
                Icon { anchors.centerIn: parent; name: "arrowBack"; size: 22; color: Theme.navy }
            }
            background: Rectangle {
                radius: 20
                color: back.down ? "#1F1E1B4B" : back.hovered ? "#0F1E1B4B" : "transparent"
                border.width: back.visualFocus ? 2 : 0
                border.color: Theme.indigo
            }
        }

        ChatAvatar {
            objectName: "headerAvatar"
            Layout.alignment: Qt.AlignVCenter
            url: bar.costumer ? Links.avatarUrl(bar.costumer.profilePicture) : ""
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 0

            Text {
                objectName: "headerName"
                Layout.fillWidth: true
                text: bar.costumer ? bar.costumer.name : ""
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.bold: true
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "headerNumber"
                Layout.fillWidth: true
                text: " + " + (bar.costumer ? bar.costumer.token : "")
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: "#9E9E9E"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            ChatTagRow {
                objectName: "headerTags"
                Layout.fillWidth: true
                Layout.preferredHeight: 16
                session: bar.session
                onTapped: bar.tagsTapped()
            }
        }

        Row {
            id: actionsRow
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
