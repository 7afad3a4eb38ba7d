import QtQuick
import Zarvi.Ui

// The customer's round picture in the header, 48 pixels: the loading indicator while it loads,
// the generic avatar when there is none or it cannot be loaded.
Item {
    id: avatar

    property string url

    implicitWidth: 48
    implicitHeight: 48
    width: 48
    height: 48
    Accessible.ignored: true

    Image {
        id: picture
        visible: false
        source: avatar.url
        sourceSize: Qt.size(96, 96)
        asynchronous: true
        onStatusChanged: if (status === Image.Ready) face.loadImage(source)
    }

    readonly property bool ready: picture.status === Image.Ready
    readonly property string shown: ready ? picture.source : "qrc:/Zarvi/Ui/assets/images/avatar.jpg"

    LoadingIndicator {
        anchors.fill: parent
        radius: width / 2
        visible: picture.status === Image.Loading
    }

    // Painted on a canvas clipped to a circle: the software renderer has no shader masks.
    Canvas {
        id: face
        objectName: "avatarFace"
        anchors.fill: parent
        visible: picture.status !== Image.Loading
        onImageLoaded: requestPaint()
        Component.onCompleted: loadImage("qrc:/Zarvi/Ui/assets/images/avatar.jpg")
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const source = avatar.shown
            if (!isImageLoaded(source))
                return
            ctx.save()
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI)
            ctx.closePath()
            ctx.clip()
            ctx.drawImage(source, 0, 0, width, height)
            ctx.restore()
        }
        Connections {
            target: avatar
            function onShownChanged() { face.requestPaint() }
        }
    }
}
