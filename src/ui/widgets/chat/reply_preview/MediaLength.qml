import QtQuick
import QtMultimedia

// Learns a recording's length by loading it, without ever playing it; loaded by address by the
// quote of an audio message, so the media back-end is loaded only when such a quote shows.
Item {
    id: probe

    property string url
    readonly property int durationMs: player.duration > 0 ? player.duration : 0

    MediaPlayer {
        id: player
        source: probe.url
        // Without an output the pipeline never prerolls and the length is never known.
        audioOutput: AudioOutput { muted: true }
    }

    // The player is let go with the quote.
    Component.onDestruction: player.source = ""
}
