import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The video player's controls over the picture: a large play button while paused, and a bar
// with play/pause, the time, the seek slider and full screen. While playing they show only
// when the pointer is over the video.
Item {
    id: controls

    // The view's MediaPlayer; not named by type, so that this file does not import QtMultimedia.
    property var player
    property bool playing: false
    property bool fullScreen: false

    signal togglePlay()
    signal toggleFullScreen()

    readonly property bool shown: !playing || hover.hovered || seek.pressed

    HoverHandler { id: hover }

    MouseArea {
        anchors.fill: parent
        onClicked: controls.togglePlay()
    }

    Rectangle {
        objectName: "videoBigPlay"
        anchors.centerIn: parent
        width: 48
        height: 48
        radius: 24
        color: Qt.rgba(0, 0, 0, 0.5)
        visible: !controls.playing
        Icon {
            anchors.centerIn: parent
            name: "play"
            color: "white"
            size: 32
        }
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 36
        color: Qt.rgba(0, 0, 0, 0.55)
        opacity: controls.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 2
            anchors.rightMargin: 6
            spacing: 2

            ToolButton {
                objectName: "videoPlay"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 36
                padding: 4
                Accessible.name: controls.playing ? "Pausar" : "Reproduzir"
                contentItem: Icon { name: controls.playing ? "pause" : "play"; color: "white"; size: 20 }
                background: Item {}
                onClicked: controls.togglePlay()
            }
            Label {
                objectName: "videoTime"
                textFormat: Text.PlainText
                text: MessageViews.mediaClock(controls.player ? controls.player.position : 0)
                color: "white"
                font.pixelSize: 11
            }
            Slider {
                id: seek
                objectName: "videoSlider"
                Layout.fillWidth: true
                Layout.preferredHeight: 28
                from: 0
                to: Math.max(controls.player ? controls.player.duration : 0, 1)
                value: 0
                onMoved: if (controls.player) controls.player.position = Math.round(value)
                Connections {
                    target: controls.player
                    function onPositionChanged() {
                        if (!seek.pressed)
                            seek.value = Math.min(controls.player.position, seek.to)
                    }
                }
                background: Rectangle {
                    x: seek.leftPadding
                    y: seek.topPadding + seek.availableHeight / 2 - height / 2
                    width: seek.availableWidth
                    height: 3
                    radius: 1.5
                    color: Qt.rgba(1, 1, 1, 0.3)
                    Rectangle {
                        width: seek.visualPosition * parent.width
                        height: parent.height
                        radius: 1.5
                        color: "white"
                    }
                }
                handle: Rectangle {
                    x: seek.leftPadding + seek.visualPosition * (seek.availableWidth - width)
                    y: seek.topPadding + seek.availableHeight / 2 - height / 2
                    width: 12
                    height: 12
                    radius: 6
                    color: "white"
                }
            }
            ToolButton {
                objectName: "videoFullScreenButton"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 36
                padding: 4
                Accessible.name: controls.fullScreen ? "Sair da tela cheia" : "Tela cheia"
                contentItem: Icon { name: controls.fullScreen ? "fullscreenExit" : "fullscreen"; color: "white"; size: 20 }
                background: Item {}
                onClicked: controls.toggleFullScreen()
            }
        }
    }
}
