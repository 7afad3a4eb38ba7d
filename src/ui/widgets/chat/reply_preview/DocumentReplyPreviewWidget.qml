import QtQuick
import Zarvi.Ui

// The quote of a document: a blue file icon and its title in bold.
Row {
    id: preview

    property string title

    width: 250
    spacing: 8

    Icon { name: "document"; size: 20; color: "#2563EB"; anchors.verticalCenter: parent.verticalCenter }
    Text {
        objectName: "documentReplyTitle"
        width: preview.width - 28
        anchors.verticalCenter: parent.verticalCenter
        text: preview.title === "" ? "Documento sem título" : preview.title
        textFormat: Text.PlainText
        font.pixelSize: 16
        font.bold: true
        color: Theme.text
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
