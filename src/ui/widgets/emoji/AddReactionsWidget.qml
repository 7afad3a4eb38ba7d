import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The add-reaction button under a message bubble: the emoji panel, and the emoji picked is
// sent as the operator's reaction to the message. The panel closes at once; the reaction
// shows under the message when the server has taken it (a failure is only logged).
AbstractButton {
    id: button

    // The Message the reaction is for.
    property QtObject message
    readonly property string tip: "Adicionar reação"
    property EmojiPanel panel: null

    objectName: "addReactionsWidget"
    implicitWidth: 32
    implicitHeight: 32
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: tip
    ToolTip.text: tip
    ToolTip.visible: hovered
    ToolTip.delay: 600

    contentItem: Item {
        EmojiIcon { anchors.centerIn: parent; name: "addReaction"; size: 20; color: "#9E9E9E" }
    }
    background: Rectangle {
        radius: width / 2
        color: button.down ? "#1F000000" : button.hovered || button.visualFocus ? "#0F000000" : "transparent"
    }

    onClicked: openPanel()

    function openPanel() {
        if (!panel)
            panel = panelComponent.createObject(button)
        panel.open()
    }

    Component {
        id: panelComponent
        EmojiPanel {
            onPicked: function(emoji) {
                if (button.message)
                    App.reactions.pickReaction(button.message, emoji)
                close()
            }
            onClosed: {
                button.panel = null
                destroy()
            }
        }
    }
}
