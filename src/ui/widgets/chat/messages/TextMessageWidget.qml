import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A text message: struck-through words of a deleted operator message, the deleted mark of any
// other deleted one, the edited view, the link view when the text holds a web address, or the
// formatted text. Follows the message's status, edited mark and content.
Item {
    id: textMessage

    property Message message
    property color textColor: Theme.text
    property color deletedIconColor: "#9E9E9E"
    property color deletedTextColor: "#9E9E9E"
    // The words shown; a quote shows an image's caption through here.
    property string text: message ? message.message : ""
    // The widest the view may grow (the bubble's free width).
    property real maxWidth: 480

    // Only the beginning of a very long text is formatted and laid out here ("Ler mais" opens
    // the whole): a customer's megabyte would hold the interface thread for minutes.
    readonly property bool isLong: TextFormat.isLongText(text)
    readonly property string shown: isLong ? TextFormat.textExcerpt(text) : text

    readonly property bool deleted: message !== null && message.status === "5"
    readonly property bool edited: message !== null && message.isEdited
    readonly property string address: deleted || edited ? "" : TextFormat.webAddress(shown)
    readonly property string form: deleted ? (message.from === "user" ? "deletedOwn" : "deleted")
                                           : edited ? "edited" : address !== "" ? "link" : "text"

    // The views size themselves (some by width and height, some implicitly); the loader takes
    // their size either way.
    implicitWidth: body.item ? Math.max(body.width, more.visible ? more.implicitWidth : 0) : 0
    implicitHeight: body.item ? body.height + (more.visible ? more.implicitHeight + 4 : 0) : 0
    width: implicitWidth
    height: implicitHeight

    Loader {
        id: body
        sourceComponent: {
            switch (textMessage.form) {
            case "deletedOwn": return deletedOwnText
            case "deleted": return deletedMark
            case "edited": return editedText
            case "link": return linkView
            default: return formattedText
            }
        }
    }

    Label {
        id: more
        objectName: "readMore"
        visible: textMessage.isLong && !textMessage.deleted
        y: body.height + 4
        text: "Ler mais"
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.bold: true
        font.underline: hovered.hovered
        color: Theme.navy
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: textMessage.openWhole()
        HoverHandler { id: hovered; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: textMessage.openWhole() }
    }

    function openWhole() {
        if (!reader.item)
            reader.active = true
        reader.item.text = textMessage.text
        reader.item.open()
    }

    Loader {
        id: reader
        active: false
        sourceComponent: LongTextView {}
    }

    Component {
        id: formattedText
        // Laid out once, at the widest it may be; the box takes the width of its longest line.
        // (Sizing the text by its implicit width lays it out twice: unwrapped, then wrapped.)
        Item {
            width: Math.ceil(messageText.contentWidth)
            height: Math.ceil(messageText.contentHeight)
            Text {
                id: messageText
                objectName: "messageText"
                // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
                // qmllint disable unqualified
                text: TextFormat.styledMessage(textMessage.shown) + (textMessage.isLong ? "…" : "")
                textFormat: Text.StyledText
                color: textMessage.textColor
                font.pixelSize: 14
                wrapMode: Text.Wrap
                width: textMessage.maxWidth
                Accessible.role: Accessible.StaticText
                Accessible.name: TextFormat.removeHtmlTagsToCopy(textMessage.shown)
            }
        }
    }

    Component {
        id: deletedOwnText
        Text {
            objectName: "deletedOwnText"
            text: TextFormat.removeHtmlTagsToCopy(textMessage.shown)
            textFormat: Text.PlainText
            color: textMessage.deletedTextColor
            font.pixelSize: 14
            font.italic: true
            font.strikeout: true
            wrapMode: Text.Wrap
            width: Math.min(Math.ceil(implicitWidth), textMessage.maxWidth)
        }
    }

    Component {
        id: deletedMark
        DeletedMessageWidget {
            iconColor: textMessage.deletedIconColor
            textColor: textMessage.deletedTextColor
        }
    }

    Component {
        id: editedText
        EditedMessageWidget {
            formattedText: TextFormat.whatsAppParser(textMessage.shown)
            textColor: textMessage.textColor
            font.pixelSize: 14
            width: Math.min(Math.ceil(implicitWidth), textMessage.maxWidth)
        }
    }

    Component {
        id: linkView
        LinkWidget {
            text: textMessage.shown
            color: textMessage.textColor
            maxWidth: textMessage.maxWidth
                // qmllint enable unqualified
        }
    }
}
