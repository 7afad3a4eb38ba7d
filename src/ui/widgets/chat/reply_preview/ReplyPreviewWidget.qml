import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The quote of another message, above a reply in its bubble and above the composer: who wrote
// it and a short form of what it holds. A tap gives the quoted message's position in the open
// conversation's list, when it is loaded there.
Rectangle {
    id: preview

    property Message message
    property real maxWidth: 320

    signal tapped(int position)

    readonly property string author: {
        if (!message)
            return ""
        if (message.from === "user")
            return "Você"
        if (message.from === "costumer") {
            const open = Chat.session
            return open && open.costumer ? open.costumer.name : "Cliente"
        }
        return ""
    }
    readonly property var info: message ? MessageViews.quoteView(message.type, message.message) : ({ "view": "text", "text": "" })

    objectName: "replyPreview"
    color: "#14000000"
    radius: 8
    implicitWidth: Math.min(maxWidth, Math.max(authorLine.implicitWidth, body.implicitWidth) + 16)
    implicitHeight: column.implicitHeight + 16
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: authorLine.text
    Accessible.onPressAction: preview.activate()

    function activate() {
        if (!message)
            return
        const position = MessageViews.openMessagePosition(message.id)
        if (position >= 0)
            preview.tapped(position)
    }

    Column {
        id: column
        x: 8
        y: 8
        width: preview.width - 16
        spacing: 4

        Text {
            id: authorLine
            objectName: "replyAuthor"
            width: Math.min(Math.ceil(implicitWidth), parent.width)
            text: preview.author + ":"
            textFormat: Text.PlainText
            font.bold: true
            font.italic: true
            font.pixelSize: 13
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Loader {
            id: body
            sourceComponent: {
                switch (preview.info.view) {
                case "audio": return audioQuote
                case "image": return imageQuote
                case "sticker": return stickerQuote
                case "video": return videoQuote
                case "document": return documentQuote
                case "location": return locationQuote
                case "vcard": return contactQuote
                case "error": return errorQuote
                default: return textQuote
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: preview.activate()
    }

    Component {
        id: textQuote
        Text {
            objectName: "replyText"
            // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
            // qmllint disable unqualified
            width: Math.min(Math.ceil(implicitWidth), preview.maxWidth - 16)
            text: preview.info.text
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Theme.text
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
    Component { id: audioQuote; AudioReplyPreviewWidget { url: preview.info.url } }
    Component {
        id: imageQuote
        Column {
            spacing: 5
            ImageReplyPreviewWidget { url: preview.info.url }
            TextMessageWidget {
                visible: preview.info.caption !== ""
                message: preview.message
                text: preview.info.caption
                textColor: "black"
                maxWidth: preview.maxWidth - 16
            }
        }
    }
    Component { id: stickerQuote; ImageReplyPreviewWidget { url: preview.info.url } }
    Component { id: videoQuote; VideoReplyPreviewWidget {} }
    Component { id: documentQuote; DocumentReplyPreviewWidget { title: preview.info.title } }
    Component { id: locationQuote; LocationReplyPreviewWidget { clientUrl: preview.info.clientUrl } }
    Component { id: contactQuote; ContactReplyPreviewWidget { vcard: preview.message ? preview.message.message : "" } }
    Component {
        id: errorQuote
        Text {
            objectName: "replyError"
            width: Math.min(Math.ceil(implicitWidth), preview.maxWidth - 16)
            text: preview.info.text
            // qmllint enable unqualified
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Theme.danger
            wrapMode: Text.Wrap
        }
    }
}
