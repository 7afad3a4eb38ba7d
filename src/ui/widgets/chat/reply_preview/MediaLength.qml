import QtQuick
import QtMultimedia
import Zarvi.Ui

// Learns a recording's length by loading it, without ever playing it; loaded by address by the
// quote of an audio message, so the media back-end is loaded only when such a quote shows.
Item {
    id: probe

    property string url
    readonly property bool counted: fetched.lengthFromFrames(url)
    readonly property int durationMs: counted ? fetched.durationMs : (player.duration > 0 ? player.duration : 0)

    // Loaded from a copy fetched whole, like the message's own player, so both show the same
    // exact length (a stream's is an estimate); an MP3's is counted from its frames, since the
    // player learns it only once it plays.
    MediaFile {
        id: fetched
        url: probe.url
    }

    MediaPlayer {
        id: player
        source: !probe.counted && fetched.status === MediaFile.Ready ? fetched.localUrl : ""
        // Without an output the pipeline never prerolls and the length is never known.
        audioOutput: AudioOutput { muted: true }
    }

    // The player is let go with the quote.
    Component.onDestruction: player.source = ""
}
