import QtQuick
import Zarvi.Ui

// The quote of a business card: the card's name in bold and its number.
Column {
    id: preview

    property string vcard
    readonly property var card: MessageViews.quoteView("vcard", vcard)

    spacing: 4

    Text {
        objectName: "contactReplyName"
        text: preview.card.name
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.bold: true
        color: Theme.text
    }
    Text {
        objectName: "contactReplyPhone"
        text: preview.card.phone
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Theme.text
    }
}
