import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The options of one message: a small "more" button beside the bubble that opens a menu of
// what the message allows at that moment (copy, delete, edit, reply), decided when it opens.
RowIconButton {
    id: button

    property Message message
    // The entries shown: {value, label, icon}, read again at each opening.
    property var entries: []
    // Made at the first opening: a conversation shows a button per message.
    property Menu menu: null

    objectName: "messageOptionsMenu"
    tip: "Menu de Opções"

    Icon { anchors.centerIn: parent; name: "more"; color: "#9E9E9E"; size: 24 }

    function openMenu() {
        entries = MessageViews.messageOptions(message)
        if (!menu)
            menu = menuComponent.createObject(button)
        menu.popup(button, 0, button.height)
    }

    function choose(value) {
        const message = button.message
        if (!message)
            return
        if (value === "copy") {
            if (Links.copyToClipboard(EditMessage.initialText(message)))
                Shell.showMessageBar("Mensagem copiada!", Theme.success, 400)
            else
                Shell.showMessageBar("Falha ao copiar a mensagem.", Theme.danger, 400)
        } else if (value === "delete" || value === "edit") {
            Navigator.openOverlay(Navigator.Dialog, "chatDialog", { "dialog": value, "message": message })
        } else if (value === "reply") {
            Chat.startReply(message)
        }
    }

    onClicked: openMenu()

    Component {
        id: menuComponent
        Menu {
            id: options
            objectName: "messageOptions"
            padding: 4
            margins: 8

            background: Rectangle {
                implicitWidth: 180
                radius: 10
                color: "white"
                border.color: "#E5E7EB"
                // A soft edge in place of the elevation shadow the software renderer cannot draw.
                Rectangle {
                    z: -1
                    anchors.fill: parent
                    anchors.margins: -1
                    anchors.topMargin: 1
                    anchors.bottomMargin: -3
                    radius: 11
                    color: "#1A000000"
                }
            }

            Instantiator {
                // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
                // qmllint disable unqualified
                model: button.entries
                delegate: MenuItem {
                    id: entry
                    required property var modelData
                    objectName: "option_" + modelData.value
                    text: modelData.label
                    height: 44
                    Accessible.name: text
                    contentItem: RowLayout {
                        spacing: 8
                        Icon { name: entry.modelData.icon; color: Theme.navy; size: 20 }
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: entry.modelData.label
                            color: Theme.navy
                            font.pixelSize: 14
                        }
                    }
                    background: Rectangle {
                        radius: 8
                        color: entry.highlighted ? "#EEF2FF" : "transparent"
                    }
                    onTriggered: button.choose(modelData.value)
                // qmllint enable unqualified
                }
                onObjectAdded: function(index, object) { options.insertItem(index, object) }
                onObjectRemoved: function(index, object) { options.removeItem(object) }
            }
        }
    }
}
