import QtQuick
import QtQuick.Controls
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

    // The player's holder once made (see playerMaker). Not named by type: naming its file here
    // would load QtMultimedia with the first conversation instead of with the first player.
    readonly property var playerHolder: playerMaker.item
    // The player, once made.
    readonly property var player: playerHolder ? playerHolder.player : null
    readonly property bool playing: playerHolder !== null && playerHolder.playing
    // The full-screen picture's holder while it shows, for the same reason not named by type.
    readonly property var fullScreenHolder: fullScreenContent.item
    readonly property bool fullScreen: fullScreenView.visible

    objectName: "videoMessage"
    // Not yet in a window, the largest box: a first picture drawn into an empty box is lost.
    readonly property real windowWidth: Window.width > 0 ? Window.width : 320
    width: Math.min(windowWidth, 320)
    height: Math.min(windowWidth * 9 / 16, 170)
    color: "black"

    function load() {
        if (!player || makePlayer.running) // loaded once the wait is over
            return
        // Only web addresses on the public internet or the server's own: a message naming a
        // local file, a device or a machine of the operator's network gets an empty player.
        if (address.status === AddressCheck.Checking)
            return // loaded once the answer comes
        if (address.status !== AddressCheck.Allowed) {
            console.debug("Erro ao carregar o vídeo: endereço não permitido: " + url)
            player.source = ""
            return
        }
        player.source = url
        player.pause()
    }

    // The wait for the player is over: made (and loaded) now, or loaded with the new address.
    function playerDue() {
        makePlayer.stop()
        if (playerHolder)
            load()
        else
            playerWanted = true // loaded once made
    }

    function togglePlay() {
        if (makePlayer.running) // asked for before its time
            playerDue()
        if (!player)
            return
        if (playing)
            player.pause()
        else
            player.play()
    }

    AddressCheck {
        id: address
        url: video.url
        onStatusChanged: if (status !== AddressCheck.Checking && video.completed) video.load()
    }

    property bool completed: false
    Component.onCompleted: {
        completed = true
        load()
    }
    // A reused view given another video stops the one it had and waits again before it opens
    // the new one.
    onUrlChanged: {
        if (!completed)
            return
        if (player) {
            player.stop()
            player.source = ""
        }
        makePlayer.restart()
    }
    Component.onDestruction: {
        if (player) {
            player.stop()
            player.source = ""
        }
    }

    property bool playerWanted: false
    Timer {
        id: makePlayer
        interval: video.playerDelayMs
        running: true
        onTriggered: video.playerDue()
    }

    // The player and its picture, made once the view has stayed for playerDelayMs; loaded by
    // address, so a conversation with no player made never loads the media back-end (GStreamer
    // and its plugins, some 10 MB).
    Loader {
        id: playerMaker
        active: video.playerWanted
        anchors.fill: parent
        source: Qt.resolvedUrl("VideoPlayer.qml")
        onLoaded: video.load()
    }
    Binding {
        target: playerMaker.item
        property: "fullScreenOutput"
        value: fullScreenView.visible && video.fullScreenHolder ? video.fullScreenHolder.output : null
        when: video.playerHolder !== null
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
                    readonly property QtObject output: fullScreenOutput.item
                    Loader {
                        id: fullScreenOutput
                        anchors.fill: parent
                        source: Qt.resolvedUrl("VideoSurface.qml")
                    }
                    VideoControls {
                        anchors.fill: parent
                        // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
                        // qmllint disable unqualified
                        player: video.player
                        playing: video.playing
                        fullScreen: true
                        onToggleFullScreen: fullScreenView.close()
                        onTogglePlay: video.togglePlay()
                        // qmllint enable unqualified
                    }
                }
            }
        }
    }
}
