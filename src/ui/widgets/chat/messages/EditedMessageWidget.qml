import QtQuick
import Zarvi.Ui

// An edited message's text: the WhatsApp-formatted HTML, left-aligned in the text colour. The
// "(editada)" mark is the message item's footer. The text comes from the server, so it goes
// through the allowlist sanitiser here: no tag but the formatting ones reaches the renderer,
// the light styled-text one a plain message's text uses (a rich-text document per row costs
// about twice as much to make).
Text {
    id: edited

    // Helpers.whatsAppParser output (TextFormat.whatsAppParser), not yet sanitised.
    property string formattedText
    property color textColor: Theme.text

    objectName: "editedMessage"
    text: TextFormat.styledHtml(formattedText)
    textFormat: Text.StyledText
    color: textColor
    font.pixelSize: 14
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignLeft
}
