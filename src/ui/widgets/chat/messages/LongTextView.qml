import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The whole of a message too long to show in its bubble, read in pages a list lays out only
// as they scroll into view, so even a megabyte opens at once. Escape or "Fechar" closes it.
Popup {
    id: reader

    property string text

    objectName: "longTextView"
    parent: Overlay.overlay
    width: parent ? Math.min(720, parent.width - 32) : 0
    height: parent ? parent.height - 64 : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: 32
    padding: 16
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Accessible.role: Accessible.Dialog
    Accessible.name: "Mensagem completa"

    background: Rectangle { radius: 8; color: "#FFFFFF" }

    contentItem: Item {
        Label {
            id: title
            text: "Mensagem completa"
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 16
            color: Theme.text
        }
        Button {
            id: closeButton
            objectName: "longTextClose"
            anchors.right: parent.right
            anchors.verticalCenter: title.verticalCenter
            text: "Fechar"
            flat: true
            onClicked: reader.close()
        }
        ListView {
            id: pages
            objectName: "longTextPages"
            anchors.top: closeButton.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            // Made only while open: the pages of a closed reader cost nothing.
            model: reader.opened || reader.visible ? TextFormat.textPages(reader.text) : []
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Text {
                required property string modelData
                width: ListView.view.width - 12
                text: TextFormat.styledMessage(modelData)
                textFormat: Text.StyledText
                color: Theme.text
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
    }
}
