import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A sticker: the picture 300 wide ("Mensagem" in the text colour when it cannot be shown);
// a tap shows it large over the dimmed window, and another tap closes that.
Item {
    id: sticker

    property string url
    property color textColor: Theme.text

    objectName: "stickerMessage"
    width: 300
    implicitHeight: picture.status === Image.Ready ? picture.paintedHeight : fallback.implicitHeight
    height: implicitHeight
    Accessible.role: Accessible.Graphic
    Accessible.name: "Mensagem"

    Image {
        id: picture
        objectName: "stickerPicture"
        width: 300
        height: status === Image.Ready ? Math.round(300 * implicitHeight / Math.max(1, implicitWidth)) : 0
        source: Links.isWebLink(sticker.url) ? sticker.url : ""
        sourceSize.width: 600
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        smooth: true
    }

    Label {
        id: fallback
        objectName: "stickerAlt"
        textFormat: Text.PlainText
        visible: picture.status !== Image.Ready
        text: "Mensagem"
        color: sticker.textColor
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: lightbox.open()
    }

    Popup {
        id: lightbox
        objectName: "stickerLightbox"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 24
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // The software scene graph cannot blur, so the window is dimmed instead.
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
        background: Item {}
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }

        contentItem: Item {
            Image {
                objectName: "lightboxPicture"
                anchors.fill: parent
                source: lightbox.visible ? picture.source : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                smooth: true
            }
            MouseArea {
                objectName: "lightboxArea"
                anchors.fill: parent
                onClicked: lightbox.close()
            }
        }
    }
}
