import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// An image's caption, shown the way a text message is: a deleted operator caption struck
// through, a deleted customer caption as the deleted mark, otherwise the formatted text.
Item {
    id: caption

    property string text
    property Message message
    property color textColor: Theme.text

    readonly property bool deleted: message !== null && message.status === "5"
    readonly property bool own: message !== null && message.from === "user"

    implicitHeight: shown.item ? (shown.item as Item).implicitHeight : 0

    Loader {
        id: shown
        width: caption.width
        sourceComponent: !caption.deleted ? formatted : caption.own ? struck : mark
    }

    Component {
        id: formatted
        EditedMessageWidget {
            objectName: "captionText"
            // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
            // qmllint disable unqualified
            formattedText: TextFormat.whatsAppParser(caption.text)
            textColor: caption.textColor
        }
    }
    Component {
        id: struck
        Label {
            objectName: "captionStruck"
            text: caption.text.replace(/<[^>]*>/g, "")
            // qmllint enable unqualified
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.italic: true
            font.strikeout: true
            color: Theme.deleted
        }
    }
    Component {
        id: mark
        DeletedMessageWidget {}
    }
}
