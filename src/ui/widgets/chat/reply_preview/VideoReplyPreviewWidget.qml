import QtQuick
import Zarvi.Ui

// The quote of a video.
Row {
    width: 80
    spacing: 8

    Icon { name: "video"; size: 20; color: Theme.navy; anchors.verticalCenter: parent.verticalCenter }
    Text {
        textFormat: Text.PlainText
        text: "Vídeo"
        font.pixelSize: 14
        color: Theme.text
        anchors.verticalCenter: parent.verticalCenter
    }
}
