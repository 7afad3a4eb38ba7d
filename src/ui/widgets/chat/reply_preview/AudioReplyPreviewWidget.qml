import QtQuick
import Zarvi.Ui

// The quote of an audio message: "Áudio" and its length (00:00 until it is known). A player of
// its own (MediaLength) loads the address only to learn the length; nothing is ever played here.
Column {
    id: preview

    property string url
    // The length probe once made; not named by type, so that QtMultimedia loads with it.
    readonly property var probe: length.item
    readonly property int durationMs: probe ? probe.durationMs : 0

    spacing: 2

    function twoDigits(n) { return (n < 10 ? "0" : "") + n }

    Loader {
        id: length
        source: Qt.resolvedUrl("MediaLength.qml")
        onLoaded: item.url = Qt.binding(() => preview.url)
    }

    Row {
        spacing: 6
        Icon { name: "audio"; size: 18; color: Theme.navy; anchors.verticalCenter: parent.verticalCenter }
        Text {
            textFormat: Text.PlainText
            text: "Áudio"
            font.pixelSize: 14
            color: Theme.text
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        objectName: "audioDuration"
        textFormat: Text.PlainText
        readonly property int seconds: Math.floor(preview.durationMs / 1000)
        text: preview.twoDigits(Math.floor(seconds / 60)) + ":" + preview.twoDigits(seconds % 60)
        font.pixelSize: 12
        color: "#9E9E9E"
    }
}
