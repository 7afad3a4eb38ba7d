import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A text with a web address: the words around the first address, formatted, and under them
// the address as a link that opens in the browser, with the page's preview (title,
// description, picture) once it has been fetched. A page that does not answer leaves the
// plain link.
Column {
    id: view

    property string text
    property color color: Theme.text
    property real maxWidth: 480

    readonly property string address: TextFormat.webAddress(text)
    readonly property string words: TextFormat.textWithoutAddress(text, address)
    // The preview is a card of its own width, never wider than three quarters of the window.
    readonly property int previewStatus: preview.status
    readonly property real widest: Math.min(maxWidth, (Window.window ? Window.window.width : 800) * 0.75)
    readonly property real previewWidth: Math.min(360, widest)

    spacing: 6

    Text {
        objectName: "linkWords"
        visible: view.words !== ""
        text: TextFormat.styledMessage(view.words)
        textFormat: Text.StyledText
        color: view.color
        font.pixelSize: 14
        wrapMode: Text.Wrap
        width: Math.min(Math.ceil(implicitWidth), view.maxWidth)
        Accessible.role: Accessible.StaticText
        Accessible.name: TextFormat.removeHtmlTagsToCopy(view.words)
    }

    Text {
        id: link
        objectName: "linkAddress"
        visible: view.address !== ""
        text: view.address
        textFormat: Text.PlainText
        color: "#1D4ED8"
        font.pixelSize: 14
        font.underline: true
        wrapMode: Text.WrapAnywhere
        maximumLineCount: 3
        elide: Text.ElideRight
        // Measured on one line: a wrapped text's own implicit width can fall a little short.
        width: Math.min(Math.ceil(addressMetrics.advanceWidth) + 2, view.widest)
        Accessible.role: Accessible.Link
        Accessible.name: view.address
        Accessible.onPressAction: Links.openWebLink(view.address)

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: Links.openWebLink(view.address)
        }
    }

    TextMetrics {
        id: addressMetrics
        font: link.font
        text: view.address
    }

    LinkPreviewData {
        id: preview
        url: view.address
    }

    // The card is made only once the preview is in: a row given a link makes its two texts at
    // once and the card when the page has answered (a page that never answers costs nothing).
    Loader {
        active: preview.status === LinkPreviewData.Ready
        visible: active
        sourceComponent: previewCard
    }

    Component {
        id: previewCard
        Rectangle {
            id: card
            objectName: "linkPreview"
            // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
            // qmllint disable unqualified
            width: view.previewWidth
            height: cardColumn.height
            radius: 8
            color: "#80FFFFFF"
            border.color: "#1A000000"
            clip: true

            Column {
                id: cardColumn
                width: parent.width

                RoundedImage {
                    id: picture
                    objectName: "linkPreviewImage"
                    visible: preview.image !== "" && status !== RoundedImage.Error
                    source: preview.image
                    width: parent.width
                    height: visible ? Math.min(160, width * 0.52) : 0
                    radius: 8
                    fillMode: RoundedImage.Cover
                    Accessible.ignored: true
                }

                Column {
                    width: parent.width
                    padding: 8
                    spacing: 2

                    Text {
                        objectName: "linkPreviewTitle"
                        visible: text !== ""
                        width: parent.width - 16
                        text: preview.title
                        textFormat: Text.PlainText
                        color: view.color
                        font.pixelSize: 14
                        font.bold: true
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "linkPreviewDescription"
                        visible: text !== ""
                        width: parent.width - 16
                        text: preview.description
                        textFormat: Text.PlainText
                        color: view.color
            // qmllint enable unqualified
                        opacity: 0.8
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
