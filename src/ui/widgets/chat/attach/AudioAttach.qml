import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Sends an audio file from the disk to the session the sheet was opened for.
BottomSheet {
    id: sheet

    property double sessionId: 0
    property string filePath: ""
    property bool sending: false
    // Files handed over when the sheet opens (a dropped file).
    property var initialFiles: []

    objectName: "audioAttach"
    busy: sending

    Component.onCompleted: {
        if (sheet.initialFiles.length > 0)
            sheet.filePath = sheet.initialFiles[0].path
    }

    function send() {
        if (sheet.filePath === "" || sheet.sending)
            return
        sheet.sending = true
        Chat.startSendAudio(sheet.filePath, sheet.sessionId)
    }

    Connections {
        target: FilePicker
        function onPicked(kind, files) {
            if (kind === "audio" && sheet.visible)
                sheet.filePath = files[0].path
        }
    }
    Connections {
        target: Chat
        function onFileSendFinished(filePath, error) {
            if (!sheet.sending || filePath !== sheet.filePath)
                return
            sheet.sending = false
            // A failed file stays in the conversation as a failed bubble, with its retry.
            if (error !== "")
                Shell.showMessageBar("Erro ao enviar áudio: " + error, Theme.danger)
            sheet.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        ItemDelegate {
            objectName: "pickAudio"
            Layout.fillWidth: true
            text: "Selecionar áudio"
            Accessible.name: text
            enabled: !FilePicker.picking
            onClicked: FilePicker.pick("audio", false)
            contentItem: RowLayout {
                spacing: 16
                Icon { name: "audio"; color: Theme.navy }
                Label { Layout.fillWidth: true; textFormat: Text.PlainText; text: "Selecionar áudio"; color: Theme.text; font.pixelSize: 15 }
            }
        }
        Label {
            objectName: "audioName"
            Layout.fillWidth: true
            visible: sheet.filePath !== ""
            textFormat: Text.PlainText
            text: sheet.filePath.substring(sheet.filePath.lastIndexOf("/") + 1)
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            color: Theme.text
        }
        UploadProgress {
            Layout.fillWidth: true
            filePath: sheet.filePath
            sending: sheet.sending
        }
        FilledButton {
            objectName: "sendAudioButton"
            Layout.alignment: Qt.AlignHCenter
            visible: sheet.filePath !== ""
            text: "Enviar"
            iconName: "send"
            fill: Theme.success
            enabled: !sheet.sending
            onClicked: sheet.send()
        }
    }
}
