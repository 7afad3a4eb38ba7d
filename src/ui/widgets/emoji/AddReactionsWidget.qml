import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The add-reaction button under a message bubble: the emoji panel, and the emoji picked is
// sent as the operator's reaction to the message. The panel closes at once; the reaction
// shows under the message when the server has taken it (a failure is only logged).
RowIconButton {
    id: button

    // The Message the reaction is for.
    property Message message
    property EmojiPanel panel: null

    objectName: "addReactionsWidget"
    tip: "Adicionar reação"
    hoverColor: "#0F000000"
    downColor: "#1F000000"

    EmojiIcon { anchors.centerIn: parent; name: "addReaction"; size: 20; color: "#9E9E9E" }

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
                    Reactions.pickReaction(button.message, emoji)
                close()
            }
            onClosed: {
                button.panel = null // qmllint disable unqualified
                destroy()
            }
        }
    }
}
