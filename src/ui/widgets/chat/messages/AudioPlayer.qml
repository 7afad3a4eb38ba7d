import QtQuick
import QtMultimedia
import Zarvi.Ui

// The player of an audio message's view and the output devices it follows. The view loads
// this file by its address once it wants a player, so the media back-end is loaded only then.
Item {
    id: holder

    // The view it plays for.
    property AudioMessageWidget view
    readonly property alias player: player
    readonly property alias fetched: fetched
    readonly property bool playing: player.playbackState === MediaPlayer.PlayingState

    // Opens a recording from a copy fetched whole first, never streamed: from a local file Qt
    // 6.4's GStreamer back-end learns the exact length before it plays, while a stream's length
    // is an estimate that moves with the network's timing (4.4 s to 7.7 s for one of 6.7 s). An
    // MP3's length is known only once it plays: its frames are counted instead.
    function open(address) {
        close()
        fetched.url = address // played once fetched (at once when kept)
    }

    function close() {
        pendingPosition = -1
        player.stop()
        player.source = ""
        fetched.url = ""
    }

    // A player that does not know the length yet (an MP3 before it first plays) drops a new
    // position: it is kept and given once the length is known.
    property int pendingPosition: -1
    function seek(ms) {
        if (player.duration > 0) {
            pendingPosition = -1
            player.position = ms
        } else {
            pendingPosition = ms
        }
    }

    MediaFile {
        id: fetched
        onStatusChanged: {
            if (fetched.status === MediaFile.Ready) {
                player.source = fetched.localUrl
                // An MP3's player tells the length only once it plays: the frames tell it now.
                if (fetched.durationMs > 0 && holder.view) {
                    holder.view.duration = fetched.durationMs
                    holder.view.mediaLoaded()
                }
            } else if (fetched.status === MediaFile.Failed && holder.view) {
                holder.view.fail(fetched.error)
            }
        }
    }

    MediaPlayer {
        id: player
        audioOutput: AudioOutput {}
        playbackRate: holder.view ? holder.view.speed : 1.0
        onPositionChanged: if (holder.view && holder.pendingPosition < 0) holder.view.position = player.position
        onDurationChanged: {
            if (player.duration <= 0)
                return
            if (holder.pendingPosition >= 0) {
                player.position = holder.pendingPosition
                holder.pendingPosition = -1
            }
            if (holder.view)
                holder.view.duration = player.duration
        }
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
    Component.onDestruction: close()
}
