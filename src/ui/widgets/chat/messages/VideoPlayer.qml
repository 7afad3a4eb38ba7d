import QtQuick
import QtMultimedia

// The player of a video message's view and the picture it draws in the view. The view loads
// this file by its address once it wants a player, so the media back-end is loaded only then.
Item {
    id: holder

    // Where the picture goes while the view shows full screen (a VideoSurface), else null.
    property VideoOutput fullScreenOutput: null
    readonly property alias player: player
    readonly property bool playing: player.playbackState === MediaPlayer.PlayingState

    VideoOutput {
        id: output
        objectName: "videoOutput"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }

    MediaPlayer {
        id: player
        videoOutput: holder.fullScreenOutput ? holder.fullScreenOutput : output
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

    // Stopped and emptied before the player and its picture are taken apart.
    Component.onDestruction: {
        player.stop()
        player.source = ""
    }
}
