import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A customer's round picture (48 px): a spinner while it loads, the generic avatar when there
// is none or it cannot be loaded, and the unread counter over its top end corner.
Item {
    id: avatar

    property string pictureUrl
    property int unseen: 0

    width: 48
    height: 48

    // Loads the picture; the canvas paints it clipped to a circle (no shader effects).
    Image {
        id: loader
        objectName: "avatarPicture"
        visible: false
        source: avatar.pictureUrl
        sourceSize: Qt.size(96, 96)
        asynchronous: true
        onStatusChanged: if (status === Image.Ready) face.loadImage(source)
    }

    RoundedImage {
        objectName: "avatarFallback"
        anchors.fill: parent
        radius: width / 2
        fillMode: RoundedImage.Cover
        visible: loader.status !== Image.Ready && loader.status !== Image.Loading
        // Decoded only for the rows that show it.
        source: visible ? "qrc:/Zarvi/Ui/assets/images/avatar.jpg" : ""
    }

    BusyIndicator {
        anchors.centerIn: parent
        width: 28
        height: 28
        running: loader.status === Image.Loading
        visible: running
    }

    Canvas {
        id: face
        anchors.fill: parent
        visible: loader.status === Image.Ready
        onImageLoaded: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (!isImageLoaded(loader.source))
                return
            ctx.save()
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI)
            ctx.closePath()
            ctx.clip()
            ctx.drawImage(loader.source, 0, 0, width, height)
            ctx.restore()
        }
    }

    CountBadge {
        objectName: "unseenBadge"
        count: avatar.unseen
        x: parent.width + 5 - width
        y: -5
    }
}
