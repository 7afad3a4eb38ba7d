import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The content of a bubble, by the message's kind: text and links here, every other kind by its
// own view, and the red error text of a document or link whose content has not its form.
Item {
    id: content

    property QtObject message
    property color textColor: Theme.text
    property real maxWidth: 480

    readonly property string type: message ? message.type : ""
    // Text-like kinds need nothing read; the others get their fields from the content.
    readonly property bool plain: ["document", "link", "contact", "audio", "image", "sticker", "video",
                                   "location", "vcard"].indexOf(type) < 0
    readonly property var info: plain || !message ? ({ "view": "text" }) : App.messageView(type, message.message)

    implicitWidth: body.item ? body.item.implicitWidth : 0
    implicitHeight: body.item ? body.item.implicitHeight : 0
    width: implicitWidth
    height: implicitHeight

    Loader {
        id: body
        sourceComponent: {
            switch (content.info.view) {
            case "text": return textView
            case "link": return linkView
            case "error": return errorView
            default: return otherView
            }
        }
    }

    // Each kind's view and what it is built from.
    readonly property var others: ({
        "document": { "type": "DocumentMessageWidget", "label": "Documento" },
        "contact": { "type": "SystemContactWidget", "label": "Contato" },
        "audio": { "type": "AudioMessageWidget", "label": "Áudio" },
        "image": { "type": "ImageBubble", "label": "Imagem" },
        "sticker": { "type": "StickerMessageWidget", "label": "Figurinha" },
        "video": { "type": "VideoMessageWidget", "label": "Vídeo" },
        "location": { "type": "LocationMessageWidget", "label": "Localização" },
        "vcard": { "type": "ContactMessageWidget", "label": "Cartão de Visita" }
    })

    function viewProperties(info) {
        switch (info.view) {
        case "document": return { "title": info.title, "url": info.url }
        case "contact": return { "contact": App.chat.contactById(info.contactId) }
        case "audio": return { "url": info.url, "accentColor": content.textColor, "iconColor": content.textColor,
                               "speedColor": content.textColor }
        case "image": return { "message": content.message, "textColor": content.textColor }
        case "sticker": return { "url": info.url, "textColor": content.textColor }
        case "video": return { "url": info.url }
        case "location": return { "latitude": info.latitude, "longitude": info.longitude, "clientUrl": info.clientUrl }
        case "vcard": return { "vcard": info.vcard }
        default: return ({})
        }
    }

    Component {
        id: textView
        TextMessageWidget {
            message: content.message
            textColor: content.textColor
            maxWidth: content.maxWidth
        }
    }

    Component {
        id: linkView
        LinkWidget {
            text: content.info.text
            color: content.textColor
            maxWidth: content.maxWidth
        }
    }

    Component {
        id: errorView
        Text {
            objectName: "contentError"
            text: content.info.text
            textFormat: Text.PlainText
            color: Theme.danger
            font.pixelSize: 14
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, content.maxWidth)
        }
    }

    Component {
        id: otherView
        OptionalView {
            objectName: "kindView"
            type: content.others[content.info.view].type
            properties: content.viewProperties(content.info)
            // Until the kind's view is built in, its name stands in the bubble.
            fallback: Row {
                spacing: 6
                Icon {
                    name: content.info.view === "sticker" ? "sticker" : content.info.view
                    size: 18
                    color: content.textColor
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: content.others[content.info.view].label
                    color: content.textColor
                    font.pixelSize: 14
                    font.italic: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
