import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The composer's voice recorder: a microphone button while idle; while recording, a red
// microphone, the elapsed time and the cancel and confirm buttons. The rules (which session a
// recording goes to, when it is sent, what counts as a recording) are the recorder's.
Item {
    id: widget

    readonly property alias recorder: voice

    objectName: "audioRecorder"
    implicitWidth: voice.recording ? recordingRow.implicitWidth : micButton.implicitWidth
    implicitHeight: Math.max(recordingRow.implicitHeight, micButton.implicitHeight)

    VoiceRecorder {
        id: voice
        onFailed: function(message) { Shell.showMessageBar(message, Theme.danger, 4000) }
    }

    IconToolButton {
        id: micButton
        objectName: "recordButton"
        anchors.verticalCenter: parent.verticalCenter
        visible: !voice.recording
        enabled: !voice.busy
        iconName: "mic"
        iconSize: 32
        iconColor: Theme.navy
        tip: "Gravar áudio"
        onClicked: voice.start()
    }

    RowLayout {
        id: recordingRow
        objectName: "recordingRow"
        anchors.verticalCenter: parent.verticalCenter
        visible: voice.recording
        spacing: 4

        Icon {
            Layout.alignment: Qt.AlignVCenter
            name: "mic"
            color: Theme.danger
            size: 24
        }
        Label {
            objectName: "recordingTime"
            Layout.alignment: Qt.AlignVCenter
            textFormat: Text.PlainText
            text: voice.elapsedText
            color: Theme.danger
            font.pixelSize: 14
            Accessible.name: "Tempo de gravação " + text
        }
        IconToolButton {
            objectName: "cancelRecordingButton"
            enabled: !voice.busy
            iconName: "cancel"
            iconColor: Theme.danger
            tip: "Cancelar gravação"
            onClicked: voice.cancel()
        }
        IconToolButton {
            objectName: "confirmRecordingButton"
            enabled: !voice.busy
            iconName: "checkCircle"
            iconColor: Theme.success
            tip: "Enviar gravação"
            onClicked: voice.confirm()
        }
    }
}
