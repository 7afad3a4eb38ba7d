import QtQuick
import QtMultimedia
import Zarvi.Ui

// Learns a recording's length by loading it, without ever playing it; loaded by address by the
// quote of an audio message, so the media back-end is loaded only when such a quote shows.
Item {
    id: probe

    property string url
    readonly property bool mp3: fetched.needsFile(url)
    readonly property int durationMs: mp3 ? fetched.durationMs : (player.duration > 0 ? player.duration : 0)

    // The player learns an MP3's length only once it plays: its frames are counted instead.
    MediaFile {
        id: fetched
        url: probe.mp3 ? probe.url : ""
    }

    MediaPlayer {
        id: player
        source: probe.mp3 ? "" : probe.url
        // Without an output the pipeline never prerolls and the length is never known.
        audioOutput: AudioOutput { muted: true }
    }

    // The player is let go with the quote.
    Component.onDestruction: player.source = ""
}
