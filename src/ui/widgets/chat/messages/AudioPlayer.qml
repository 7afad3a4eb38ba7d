import QtQuick
import QtMultimedia

// The player of an audio message's view and the output devices it follows. The view loads
// this file by its address once it wants a player, so the media back-end is loaded only then.
Item {
    id: holder

    // The AudioMessageWidget it plays for.
    property Item view
    readonly property alias player: player
    readonly property bool playing: player.playbackState === MediaPlayer.PlayingState

    MediaPlayer {
        id: player
        audioOutput: AudioOutput {}
        playbackRate: holder.view ? holder.view.speed : 1.0
        onPositionChanged: if (holder.view) holder.view.position = player.position
        onDurationChanged: if (holder.view && player.duration > 0) holder.view.duration = player.duration
        onMediaStatusChanged: {
            if (!holder.view)
                return
            if (mediaStatus === MediaPlayer.LoadedMedia || mediaStatus === MediaPlayer.BufferedMedia)
                holder.view.mediaLoaded()
            if (mediaStatus === MediaPlayer.EndOfMedia) {
                // Finished: ready to start again from the beginning.
                player.pause()
                player.position = 0
                holder.view.position = 0
            }
        }
        onErrorOccurred: (error, errorString) => { if (holder.view) holder.view.fail(errorString) }
    }

    // Headphones unplugged: the output in use is gone, so playback pauses rather than
    // continuing out loud.
    MediaDevices {
        // The output in use when the player was made (read once, not bound).
        property var startOutput
        Component.onCompleted: startOutput = defaultAudioOutput.id
        onAudioOutputsChanged: {
            if (!holder.playing)
                return
            for (let i = 0; i < audioOutputs.length; ++i)
                if (audioOutputs[i].id === startOutput)
                    return
            player.pause()
        }
    }

    // Stopped and emptied before the player is taken apart.
    Component.onDestruction: {
        player.stop()
        player.source = ""
    }
}
