import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// One message of the conversation: its bubble on the sender's side (customer on the left,
// operator and system on the right) in the sender's colours, the quote it answers, its
// content, the options menu beside it, and under it the reactions, the edited mark, the time
// and, for the operator's messages, the delivery status. Dragging the bubble to the right
// starts a reply to it.
Item {
    id: messageItem

    // Required: a list's rows get it from their model's "message" role.
    required property Message message

    // A tap on the quote: the quoted message's position in the open conversation's list.
    signal quoteTapped(int position)

    readonly property string sender: !message ? "system"
                                              : message.from === "costumer" ? "costumer"
                                              : message.from === "user" ? "user" : "system"
    readonly property bool customer: sender === "costumer"
    readonly property color textColor: customer ? "#1E3A8A" : sender === "user" ? "#831843" : "#1F2A37"
    readonly property color bubbleColor: customer ? "#DBEAFE" : sender === "user" ? "#FCE7F3" : "#E5E7EB"
    readonly property bool deleted: message !== null && message.status === "5"
    readonly property string time: message ? TextFormat.messageTime(message.createdAt) : ""
    // A message still on its way (or refused) has no server id yet: nothing to reply to, react
    // to or edit until the server has it.
    readonly property bool unsent: message !== null && message.id === 0
    readonly property string sendError: unsent && message.token !== "" ? (Chat.sendErrors[message.token] || "") : ""
    // Room for the bubble: the row less the outer margin, the menu and a gap on the inner side.
    readonly property real bubbleMaxWidth: Math.max(120, width - 8 - (menu.visible ? menu.width : 0) - 48)

    objectName: "chatMessageItem"
    implicitHeight: column.height + 8
    Accessible.role: Accessible.ListItem
    Accessible.name: {
        const who = customer ? "Cliente" : sender === "user" ? "Operador" : "Sistema"
        const words = !message ? "" : message.type === "text" ? TextFormat.removeHtmlTagsToCopy(message.message)
            : TextFormat.messageSummary(message.type, "", message.message)
        return who + ", " + time + ": " + (deleted ? "Mensagem apagada." : words)
    }

    Column {
        id: column
        y: 4
        x: messageItem.customer ? 8 : messageItem.width - 8 - width
        spacing: 3

        Row {
            id: bubbleRow
            objectName: "bubbleRow"
            anchors.left: messageItem.customer ? parent.left : undefined
            anchors.right: messageItem.customer ? undefined : parent.right
            layoutDirection: messageItem.customer ? Qt.LeftToRight : Qt.RightToLeft
            spacing: 2

            SwipeToReply {
                id: swipe
                objectName: "swipeToReply"
                onReplied: if (!messageItem.unsent) Chat.startReply(messageItem.message)

                Rectangle {
                    id: bubble
                    objectName: "bubble"
                    color: messageItem.bubbleColor
                    radius: 10
                    width: bubbleColumn.width + 20
                    height: bubbleColumn.height + 20

                    Column {
                        id: bubbleColumn
                        x: 10
                        y: 10
                        spacing: 6

                        Loader {
                            id: quote
                            active: messageItem.message !== null && messageItem.message.replyTo !== null
                            visible: active
                            sourceComponent: ReplyPreviewWidget {
                                // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
                                // qmllint disable unqualified
                                message: messageItem.message.replyTo
                                maxWidth: messageItem.bubbleMaxWidth - 20
                                onTapped: function(position) { messageItem.quoteTapped(position) }
                            }
                        }

                        MessageContent {
                            objectName: "messageContent"
                            message: messageItem.message
                            textColor: messageItem.textColor
                            maxWidth: messageItem.bubbleMaxWidth - 20
                        }
                    }
                }
            }

            Loader {
                id: menu
                objectName: "optionsMenu"
                anchors.verticalCenter: parent.verticalCenter
                active: messageItem.sender !== "system" && !messageItem.unsent
                visible: active
                sourceComponent: MessageOptionsMenu {
                    message: messageItem.message
                                // qmllint enable unqualified
                }
            }
        }

        Row {
            id: footer
            objectName: "footer"
            anchors.left: messageItem.customer ? parent.left : undefined
            anchors.right: messageItem.customer ? undefined : parent.right
            layoutDirection: messageItem.customer ? Qt.LeftToRight : Qt.RightToLeft
            spacing: 4

            StatusIcon {
                objectName: "statusIcon"
                anchors.verticalCenter: parent.verticalCenter
                visible: messageItem.sender === "user" && iconName !== ""
                code: messageItem.message ? messageItem.message.status : ""
            }

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    objectName: "editedMark"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    visible: messageItem.message !== null && messageItem.message.isEdited
                    text: "(editada)"
                    color: "#9E9E9E"
                    font.italic: true
                    font.pixelSize: 10
                }
                Text {
                    objectName: "timeText"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: messageItem.time
                    color: "#A6A6A6"
                    font.pixelSize: 11
                }
            }

            Row {
                id: reactionsRow
                objectName: "reactionsRow"
                anchors.verticalCenter: parent.verticalCenter
                visible: !messageItem.deleted
                spacing: 4

                Repeater {
                    // The list is made only for a message that has reactions.
                    model: messageItem.message && !messageItem.deleted && messageItem.message.hasReactions ? messageItem.message.reactions : 0
                    delegate: Rectangle {
                        id: reactionCard
                        required property reaction modelData
                        objectName: "reactionCard"
                        width: emoji.implicitWidth + 10
                        height: emoji.implicitHeight + 4
                        radius: 8
                        color: "#E7DDD6D6"
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.reaction
                        // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
                        // qmllint disable unqualified
                        Accessible.onPressAction: Reactions.tapReaction(messageItem.message)
                        EmojiLabel {
                            id: emoji
                            objectName: "reactionEmoji"
                            anchors.centerIn: parent
                            text: reactionCard.modelData.reaction
                            pixelSize: 13
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: Reactions.tapReaction(messageItem.message)
                        // qmllint enable unqualified
                        }
                    }
                }

                AddReactionsWidget {
                    objectName: "addReaction"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !messageItem.unsent
                    message: messageItem.message
                }
            }
        }

        Loader {
            objectName: "sendFailure"
            anchors.right: parent.right
            active: messageItem.sendError !== ""
            visible: active
            sourceComponent: SendFailure {
                // qmllint disable unqualified
                message: messageItem.message
                reason: messageItem.sendError
                maxWidth: messageItem.bubbleMaxWidth
                // qmllint enable unqualified
            }
        }
    }
}
