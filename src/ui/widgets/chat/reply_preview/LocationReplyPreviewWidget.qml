import QtQuick
import Zarvi.Ui

// The quote of a location: a red pin and the place's map address.
Row {
    id: preview

    property string clientUrl

    width: 250
    spacing: 6

    Icon { name: "location"; size: 18; color: Theme.danger; anchors.verticalCenter: parent.verticalCenter }
    Text {
        objectName: "locationReplyText"
        width: preview.width - 24
        anchors.verticalCenter: parent.verticalCenter
        text: preview.clientUrl === "" ? "Localização" : preview.clientUrl
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: Theme.text
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
