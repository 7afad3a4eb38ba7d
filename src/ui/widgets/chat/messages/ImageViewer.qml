import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The full-window image viewer: the picture fitted on black, zoomed with the wheel, a pinch or
// a double click up to twice the scale that covers the window, panned by dragging once zoomed.
// The back arrow closes it, and so does a vertical drag of more than 5 pixels in one step
// while the picture is not zoomed.
Popup {
    id: viewer

    // The network picture when there is one, else the operator's local file.
    property string url
    property string localUrl

    readonly property string shownSource: url !== "" ? url : localUrl

    objectName: "imageViewer"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.7) }
    background: Rectangle { color: "black" }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }

    onOpened: view.fit()

    contentItem: Item {
        id: view
        clip: true

        readonly property real naturalWidth: picture.implicitWidth
        readonly property real naturalHeight: picture.implicitHeight
        readonly property bool hasPicture: picture.status === Image.Ready && naturalWidth > 0 && naturalHeight > 0
        readonly property real fitScale: hasPicture ? Math.min(width / naturalWidth, height / naturalHeight) : 1
        readonly property real maxScale: hasPicture ? 2 * Math.max(width / naturalWidth, height / naturalHeight) : 1
        property real zoom: 1
        readonly property bool zoomed: zoom > fitScale * 1.001

        function fit() {
            zoom = fitScale
            picture.x = (width - naturalWidth * zoom) / 2
            picture.y = (height - naturalHeight * zoom) / 2
        }

        // Keeps the picture centred when smaller than the window, else within its edges.
        function clampPosition() {
            const w = naturalWidth * zoom
            const h = naturalHeight * zoom
            picture.x = w <= width ? (width - w) / 2 : Math.min(0, Math.max(width - w, picture.x))
            picture.y = h <= height ? (height - h) / 2 : Math.min(0, Math.max(height - h, picture.y))
        }

        // Zooms about a point of the window, keeping what is under it in place.
        function zoomAt(newZoom, px, py) {
            const z = Math.max(fitScale, Math.min(maxScale, newZoom))
            const fx = (px - picture.x) / (naturalWidth * zoom)
            const fy = (py - picture.y) / (naturalHeight * zoom)
            zoom = z
            picture.x = px - fx * naturalWidth * z
            picture.y = py - fy * naturalHeight * z
            clampPosition()
        }

        onWidthChanged: if (!zoomed) fit(); else clampPosition()
        onHeightChanged: if (!zoomed) fit(); else clampPosition()
        onHasPictureChanged: fit()

        Image {
            id: picture
            objectName: "viewerPicture"
            source: viewer.opened || viewer.visible ? viewer.shownSource : ""
            asynchronous: true
            smooth: true
            mipmap: true
            sourceSize: Qt.size(4096, 4096)
            width: view.naturalWidth * view.zoom
            height: view.naturalHeight * view.zoom
            visible: view.hasPicture
        }

        BusyIndicator {
            anchors.centerIn: parent
            running: picture.status === Image.Loading
            visible: running
        }

        PinchArea {
            anchors.fill: parent
            property real startZoom: 1
            onPinchStarted: startZoom = view.zoom
            onPinchUpdated: (pinch) => view.zoomAt(startZoom * pinch.scale, pinch.center.x, pinch.center.y)

            MouseArea {
                id: pointer
                objectName: "viewerDragArea"
                anchors.fill: parent
                property real lastX: 0
                property real lastY: 0
                onPressed: (mouse) => { lastX = mouse.x; lastY = mouse.y }
                onPositionChanged: (mouse) => {
                    const dx = mouse.x - lastX
                    const dy = mouse.y - lastY
                    lastX = mouse.x
                    lastY = mouse.y
                    if (view.zoomed) {
                        picture.x += dx
                        picture.y += dy
                        view.clampPosition()
                    } else if (Math.abs(dy) > 5) {
                        viewer.close()
                    }
                }
                onDoubleClicked: (mouse) => {
                    if (view.zoomed)
                        view.fit()
                    else
                        view.zoomAt(Math.max(view.width / view.naturalWidth, view.height / view.naturalHeight), mouse.x, mouse.y)
                }
                onWheel: (wheel) => view.zoomAt(view.zoom * Math.pow(1.0015, wheel.angleDelta.y), wheel.x, wheel.y)
            }
        }

        ToolButton {
            id: closeButton
            objectName: "viewerBack"
            x: 10
            y: 40
            width: 44
            height: 44
            padding: 10
            Accessible.name: "Voltar"
            contentItem: Icon { name: "arrowBack"; color: "white"; size: 24 }
            background: Rectangle {
                radius: width / 2
                color: closeButton.down ? Qt.rgba(1, 1, 1, 0.25) : closeButton.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
            }
            onClicked: viewer.close()
        }
    }
}
