import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The content of a bubble, by the message's kind (the view of each kind is made only for the
// messages of that kind), and the red error text of a document or link whose content has not
// its form.
Item {
    id: bubbleContent

    property Message message
    property color textColor: Theme.text
    property real maxWidth: 480

    readonly property string type: message ? message.type : ""
    // Text-like kinds need nothing read; the others get their fields from the content.
    readonly property bool plain: ["document", "link", "contact", "audio", "image", "sticker", "video",
                                   "location", "vcard"].indexOf(type) < 0
    readonly property var info: plain || !message ? ({ "view": "text" }) : MessageViews.messageView(type, message.message)

    // The views size themselves (some by width and height, some implicitly); the loader takes
    // their size either way.
    implicitWidth: body.item ? body.width : 0
    implicitHeight: body.item ? body.height : 0
    width: implicitWidth
    height: implicitHeight

    Loader {
        id: body
        sourceComponent: {
            switch (bubbleContent.info.view) {
            case "link": return linkView
            case "error": return errorView
            case "document": return documentView
            case "contact": return contactView
            case "audio": return audioView
            case "image": return imageView
            case "sticker": return stickerView
            case "video": return videoView
            case "location": return locationView
            case "vcard": return vcardView
            default: return textView
            }
        }
    }

    Component {
        id: textView
        TextMessageWidget {
            // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
            // qmllint disable unqualified
            message: bubbleContent.message
            textColor: bubbleContent.textColor
            maxWidth: bubbleContent.maxWidth
        }
    }

    Component {
        id: linkView
        LinkWidget {
            text: bubbleContent.info.text
            color: bubbleContent.textColor
            maxWidth: bubbleContent.maxWidth
        }
    }

    Component {
        id: errorView
        Text {
            objectName: "contentError"
            text: bubbleContent.info.text
            textFormat: Text.PlainText
            color: Theme.danger
            font.pixelSize: 14
            wrapMode: Text.Wrap
            width: Math.min(Math.ceil(implicitWidth), bubbleContent.maxWidth)
        }
    }

    Component {
        id: documentView
        DocumentMessageWidget { title: bubbleContent.info.title; url: bubbleContent.info.url }
    }
    Component {
        id: contactView
        SystemContactWidget { contactId: bubbleContent.info.contactId }
    }
    Component {
        id: audioView
        AudioMessageWidget {
            url: bubbleContent.info.url
            accentColor: bubbleContent.textColor
            iconColor: bubbleContent.textColor
            speedColor: bubbleContent.textColor
        }
    }
    Component {
        id: imageView
        ImageBubble { message: bubbleContent.message; textColor: bubbleContent.textColor }
    }
    Component {
        id: stickerView
        StickerMessageWidget { url: bubbleContent.info.url; textColor: bubbleContent.textColor }
    }
    Component {
        id: videoView
        VideoMessageWidget { url: bubbleContent.info.url }
    }
    Component {
        id: locationView
        LocationMessageWidget {
            latitude: bubbleContent.info.latitude
            longitude: bubbleContent.info.longitude
            clientUrl: bubbleContent.info.clientUrl
        }
    }
    Component {
        id: vcardView
        ContactMessageWidget { vcard: bubbleContent.info.vcard }
            // qmllint enable unqualified
    }
}
