import QtQuick
import QtMultimedia

// The full-screen picture of a video message, loaded by address like its player.
VideoOutput {
    fillMode: VideoOutput.PreserveAspectFit
}
