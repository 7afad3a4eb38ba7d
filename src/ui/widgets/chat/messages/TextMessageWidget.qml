import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A text message: struck-through words of a deleted operator message, the deleted mark of any
// other deleted one, the edited view, the link view when the text holds a web address, or the
// formatted text. Follows the message's status, edited mark and content.
Item {
    id: view

    property QtObject message
    property color textColor: Theme.text
    property color deletedIconColor: "#9E9E9E"
    property color deletedTextColor: "#9E9E9E"
    // The words shown; a quote shows an image's caption through here.
    property string text: message ? message.message : ""
    // The widest the view may grow (the bubble's free width).
    property real maxWidth: 480

    readonly property bool deleted: message !== null && message.status === "5"
    readonly property bool edited: message !== null && message.isEdited
    readonly property string address: deleted || edited ? "" : App.webAddress(text)
    readonly property string form: deleted ? (message.from === "user" ? "deletedOwn" : "deleted")
                                           : edited ? "edited" : address !== "" ? "link" : "text"

    implicitWidth: body.item ? body.item.implicitWidth : 0
    implicitHeight: body.item ? body.item.implicitHeight : 0
    width: implicitWidth
    height: implicitHeight

    Loader {
        id: body
        sourceComponent: {
            switch (view.form) {
            case "deletedOwn": return deletedOwnText
            case "deleted": return deletedMark
            case "edited": return editedText
            case "link": return linkView
            default: return formattedText
            }
        }
    }

    Component {
        id: formattedText
        Text {
            objectName: "messageText"
            text: App.styledMessage(view.text)
            textFormat: Text.StyledText
            color: view.textColor
            font.pixelSize: 14
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, view.maxWidth)
            Accessible.role: Accessible.StaticText
            Accessible.name: App.removeHtmlTagsToCopy(view.text)
        }
    }

    Component {
        id: deletedOwnText
        Text {
            objectName: "deletedOwnText"
            text: App.removeHtmlTagsToCopy(view.text)
            textFormat: Text.PlainText
            color: view.deletedTextColor
            font.pixelSize: 14
            font.italic: true
            font.strikeout: true
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, view.maxWidth)
        }
    }

    Component {
        id: deletedMark
        DeletedMessageWidget {
            iconColor: view.deletedIconColor
            textColor: view.deletedTextColor
        }
    }

    Component {
        id: editedText
        EditedMessageWidget {
            formattedText: App.whatsAppParser(view.text)
            textColor: view.textColor
            font.pixelSize: 14
            width: Math.min(implicitWidth, view.maxWidth)
        }
    }

    Component {
        id: linkView
        LinkWidget {
            text: view.text
            color: view.textColor
            maxWidth: view.maxWidth
        }
    }
}
