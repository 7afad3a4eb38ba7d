import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A document message: a card with the file icon, the title and the link that opens the
// document in the system's browser or default application.
Rectangle {
    id: document

    property string title
    property string url

    readonly property string shownTitle: title === "" ? "Documento sem título" : title

    function open() {
        if (!Links.openWebLink(url))
            Shell.showMessageBar("Não foi possível abrir o documento.", "", 4000)
    }

    objectName: "documentMessage"
    width: Math.min(Window.width > 0 ? Window.width : 250, 250)
    implicitHeight: column.implicitHeight + 24
    height: implicitHeight
    radius: 12
    color: Theme.card

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "file"
            color: "#2196F3"
            size: 40
        }
        Label {
            objectName: "documentTitle"
            width: parent.width
            text: document.shownTitle
            font.bold: true
            font.pixelSize: 16
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Label {
            objectName: "documentOpen"
            textFormat: Text.PlainText
            text: "Abrir documento"
            color: "#2196F3"
            font.underline: true
            Accessible.role: Accessible.Link
            Accessible.name: text
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: document.open()
            }
        }
    }
}
