import QtQuick
import Zarvi.Ui

// A load that failed: what went wrong and a way to ask again.
Column {
    id: failure

    property string text
    signal retry()

    spacing: 12

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, failure.parent ? failure.parent.width - 32 : implicitWidth)
        text: failure.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.muted
        font.pixelSize: 14
    }
    FilledButton {
        objectName: "retryLoadButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Tentar novamente"
        onClicked: failure.retry()
    }
}
