import QtQuick
import QtQuick.Controls
import QtMultimedia
import Zarvi.Ui

// A video message: one player per view, made a moment after the view (a list being flicked or
// jumped through makes and drops views faster than a media pipeline opens), then opened and
// paused at once so the first picture shows and nothing plays by itself; play, seek and full
// screen over the picture, on black.
Rectangle {
    id: video

    property string url
    // How long the view waits before it makes its player.
    property int playerDelayMs: 250

    // The player, once made (see playerMaker).
    readonly property MediaPlayer player: playerMaker.item ? playerMaker.item.player : null
    readonly property bool playing: player !== null && player.playbackState === MediaPlayer.PlayingState
    readonly property bool fullScreen: fullScreenView.visible

    objectName: "videoMessage"
    // Not yet in a window, the largest box: a first picture drawn into an empty box is lost.
    readonly property real windowWidth: Window.width > 0 ? Window.width : 320
    width: Math.min(windowWidth, 320)
    height: Math.min(windowWidth * 9 / 16, 170)
    color: "black"

    function load() {
        if (!player) // loaded as soon as the player is made
            return
        // Only web addresses: a message naming a local file or device gets an empty player.
        if (!App.isWebLink(url)) {
            console.debug("Erro ao carregar o vídeo: endereço inválido: " + url)
            player.source = ""
            return
        }
        player.source = url
        player.pause()
    }

    function togglePlay() {
        makePlayer.stop() // asked for before its time: made (and loaded) now
        if (!player)
            return
        if (playing)
            player.pause()
        else
            player.play()
    }

    property bool completed: false
    Component.onCompleted: {
        completed = true
        load()
    }
    onUrlChanged: if (completed) load()
    Component.onDestruction: {
        if (player) {
            player.stop()
            player.source = ""
        }
    }

    Timer {
        id: makePlayer
        interval: video.playerDelayMs
        running: true
    }

    Loader {
        id: playerMaker
        active: !makePlayer.running
        onLoaded: video.load()
        sourceComponent: Item {
            property alias player: player

            MediaPlayer {
                id: player
                videoOutput: fullScreenView.visible && fullScreenContent.item ? fullScreenContent.item.output : output
                audioOutput: AudioOutput {}
                onErrorOccurred: (error, errorString) => {
                    console.debug("Erro ao carregar o vídeo: " + errorString)
                    player.source = ""
                }
                onMediaStatusChanged: {
                    if (mediaStatus === MediaPlayer.EndOfMedia) {
                        player.pause()
                        player.position = 0
                    }
                }
            }
        }
    }

    VideoOutput {
        id: output
        objectName: "videoOutput"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }

    VideoControls {
        anchors.fill: parent
        player: video.player
        playing: video.playing
        fullScreen: false
        onToggleFullScreen: fullScreenView.open()
        onTogglePlay: video.togglePlay()
    }

    Popup {
        id: fullScreenView
        objectName: "videoFullScreen"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        closePolicy: Popup.CloseOnEscape
        background: Rectangle { color: "black" }
        // Made while it shows: a conversation holds many videos.
        contentItem: Item {
            Loader {
                id: fullScreenContent
                anchors.fill: parent
                active: fullScreenView.visible
                sourceComponent: Item {
                    property alias output: fullScreenOutput
                    VideoOutput {
                        id: fullScreenOutput
                        anchors.fill: parent
                        fillMode: VideoOutput.PreserveAspectFit
                    }
                    VideoControls {
                        anchors.fill: parent
                        player: video.player
                        playing: video.playing
                        fullScreen: true
                        onToggleFullScreen: fullScreenView.close()
                        onTogglePlay: video.togglePlay()
                    }
                }
            }
        }
    }
}
