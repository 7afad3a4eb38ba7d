pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// An audio message's player: one player per view, made a moment after the view (a list being
// flicked or jumped through makes and drops views faster than a media pipeline opens) and
// released with it. Waving dots while the length is unknown, an error icon when loading
// failed, then play/pause, "mm:ss / mm:ss", the seek slider and the speed.
Rectangle {
    id: audio

    property string url
    property color accentColor: Theme.navy
    property color iconColor: Theme.navy
    property color speedColor: Theme.navy

    // The player's holder once made (see playerMaker). Not named by type: naming its file here
    // would load QtMultimedia with the first conversation instead of with the first player.
    readonly property var playerHolder: playerMaker.item
    // The player, once made, and the copy of an MP3 it plays from disk.
    readonly property var player: playerHolder ? playerHolder.player : null
    readonly property MediaFile fetched: playerHolder ? playerHolder.fetched : null
    // The view's state.
    readonly property bool playing: playerHolder !== null && playerHolder.playing
    property int duration: 0
    property int position: 0
    property real speed: 1.0
    property bool failed: false
    // Desktop machines have neither a proximity sensor nor an earpiece: the ear is never near
    // and audio always goes to the system's output, so there is nothing to switch here.
    readonly property bool earNear: false
    // Loading gives up after this long.
    property int loadTimeoutMs: 320000
    // How long the view waits before it makes its player.
    property int playerDelayMs: 250

    readonly property var speeds: [1.0, 1.5, 2.0]
    readonly property string speedText: speed + "x"
    readonly property string timeText: MessageViews.mediaClock(position) + " / " + MessageViews.mediaClock(duration)

    objectName: "audioMessage"
    width: 250
    height: 98
    radius: 8
    color: "#F3F4F6"

    function load() {
        duration = 0
        position = 0
        speed = 1.0
        failed = false
        loadLimit.stop()
        // Only web addresses: a message naming a local file or device gets no player.
        if (!Links.isWebLink(url)) {
            fail("endereço inválido: " + url)
            return
        }
        if (!player || makePlayer.running) // loaded once the wait is over
            return
        loadLimit.restart()
        playerHolder.open(url)
    }

    function fail(error) {
        console.debug("❌ Erro ao carregar áudio: " + error + "\n" + (new Error().stack || ""))
        loadLimit.stop()
        if (playerHolder)
            playerHolder.close()
        failed = true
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
        if (playing) {
            player.pause()
            return
        }
        if (duration > 0 && position >= duration)
            audio.seek(0)
        player.play()
    }

    // A paused player reports its new position only once it plays again: the view shows the
    // chosen one at once.
    function seek(ms) {
        if (playerHolder)
            playerHolder.seek(ms)
        position = ms
    }

    // The player follows the speed.
    function setSpeed(value) {
        speed = value
    }

    function mediaLoaded() {
        loadLimit.stop()
    }

    property bool completed: false
    Component.onCompleted: {
        completed = true
        load()
    }
    // A reused view given another recording stops the one it had and waits again before it
    // opens the new one.
    onUrlChanged: {
        if (!completed)
            return
        if (playerHolder)
            playerHolder.close()
        makePlayer.restart()
        load()
    }
    Component.onDestruction: {
        if (playerHolder)
            playerHolder.close()
    }

    property bool playerWanted: false
    Timer {
        id: makePlayer
        interval: audio.playerDelayMs
        running: true
        onTriggered: audio.playerDue()
    }

    // The player and the devices it follows, made once the view has stayed for playerDelayMs;
    // loaded by address, so a conversation with no player made never loads the media back-end.
    Loader {
        id: playerMaker
        active: audio.playerWanted
        source: Qt.resolvedUrl("AudioPlayer.qml")
        onLoaded: {
            item.view = audio
            audio.load()
        }
    }

    Timer {
        id: loadLimit
        interval: audio.loadTimeoutMs
        onTriggered: if (audio.duration === 0) audio.fail("Tempo limite ao carregar áudio.")
    }

    Icon {
        objectName: "audioError"
        anchors.centerIn: parent
        visible: audio.failed
        name: "error"
        color: audio.iconColor
        size: 28
    }

    WavingDots {
        objectName: "audioLoading"
        anchors.centerIn: parent
        visible: !audio.failed && audio.duration === 0
        color: audio.accentColor
    }

    Column {
        objectName: "audioControls"
        visible: !audio.failed && audio.duration > 0
        anchors.fill: parent
        anchors.margins: 6
        spacing: 2

        Row {
            height: 42
            spacing: 4
            ToolButton {
                id: playButton
                objectName: "audioPlay"
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                padding: 8
                Accessible.name: audio.playing ? "Pausar" : "Reproduzir"
                contentItem: Icon { name: audio.playing ? "pause" : "play"; color: audio.iconColor; size: 24 }
                background: Rectangle {
                    radius: width / 2
                    color: playButton.down ? "#1F000000" : playButton.hovered ? "#0F000000" : "transparent"
                }
                onClicked: audio.togglePlay()
            }
            Label {
                objectName: "audioTime"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: audio.timeText
                color: audio.iconColor
                font.pixelSize: 13
            }
        }

        Row {
            width: parent.width
            height: 40
            spacing: 4

            Slider {
                id: seek
                objectName: "audioSlider"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - speedButton.width - parent.spacing
                height: 32
                from: 0
                to: Math.max(audio.duration, 1)
                value: 0
                onMoved: audio.seek(Math.round(value))
                Connections {
                    target: audio
                    function onPositionChanged() {
                        if (!seek.pressed)
                            seek.value = Math.min(audio.position, seek.to)
                    }
                }
                background: Rectangle {
                    x: seek.leftPadding
                    y: seek.topPadding + seek.availableHeight / 2 - height / 2
                    width: seek.availableWidth
                    height: 4
                    radius: 2
                    color: Qt.rgba(audio.accentColor.r, audio.accentColor.g, audio.accentColor.b, 0.3)
                    Rectangle {
                        width: seek.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: audio.accentColor
                    }
                }
                handle: Rectangle {
                    x: seek.leftPadding + seek.visualPosition * (seek.availableWidth - width)
                    y: seek.topPadding + seek.availableHeight / 2 - height / 2
                    width: 14
                    height: 14
                    radius: 7
                    color: audio.accentColor
                }
            }

            ToolButton {
                id: speedButton
                objectName: "audioSpeed"
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 32
                padding: 0
                text: audio.speedText
                Accessible.name: "Velocidade " + audio.speedText
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: speedButton.text
                    color: audio.speedColor
                    font.pixelSize: 13
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 6
                    color: speedButton.down ? "#1F000000" : speedButton.hovered ? "#0F000000" : "transparent"
                }
                onClicked: speedMenu.open()

                Menu {
                    id: speedMenu
                    objectName: "audioSpeedMenu"
                    y: speedButton.height
                    x: speedButton.width - width
                    width: 72
                    padding: 4
                    // Plain shapes: the software scene graph draws no elevation shadows.
                    background: Rectangle {
                        color: "white"
                        radius: 6
                        border.color: "#D1D5DB"
                    }
                    // Its entries are made at the first opening.
                    property bool made: false
                    onAboutToShow: made = true
                    Repeater {
                        model: speedMenu.made ? audio.speeds : []
                        MenuItem {
                            id: speedItem
                            required property real modelData
                            objectName: "audioSpeedItem"
                            text: modelData + "x"
                            height: 32
                            onTriggered: audio.setSpeed(modelData)
                            contentItem: Label {
                                textFormat: Text.PlainText
                                text: speedItem.text
                                color: audio.speed === speedItem.modelData ? audio.speedColor : Theme.text
                                font.bold: audio.speed === speedItem.modelData
                                font.pixelSize: 13
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            indicator: Item {}
                            background: Rectangle {
                                radius: 4
                                color: speedItem.highlighted ? "#F3F4F6" : "transparent"
                            }
                        }
                    }
                }
            }
        }
    }
}
