import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// An edited message's text: the WhatsApp-formatted HTML, left-aligned in the text colour. The
// "(editada)" mark is the message item's footer. The text comes from the server, so it goes
// through the allowlist sanitiser here: no tag but the formatting ones reaches the renderer.
Label {
    id: edited

    // Helpers.whatsAppParser output (App.whatsAppParser), not yet sanitised.
    property string formattedText
    property color textColor: Theme.text

    objectName: "editedMessage"
    text: App.sanitizeHtml(formattedText)
    textFormat: Text.RichText
    color: textColor
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignLeft
}
