import QtQuick
import Zarvi.Ui

// The quote of a picture or sticker: the image, 50 pixels wide.
Image {
    id: preview

    property string url

    objectName: "imageReplyPreview"
    source: url.startsWith("http") ? url : ""
    width: 50
    height: status === Image.Ready ? Math.max(1, implicitHeight * 50 / Math.max(1, implicitWidth)) : 50
    fillMode: Image.PreserveAspectFit
    asynchronous: true
    sourceSize.width: 100
    Accessible.role: Accessible.Graphic
    Accessible.name: "Imagem"

    Rectangle {
        anchors.fill: parent
        visible: preview.status !== Image.Ready
        color: "#1A000000"
        radius: 4
        Icon { anchors.centerIn: parent; name: "image"; size: 24; color: "#9E9E9E" }
    }
}
