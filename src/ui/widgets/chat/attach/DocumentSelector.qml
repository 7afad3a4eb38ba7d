import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Sends one document or video file (16 MiB at most) to the session the sheet was opened for.
BottomSheet {
    id: sheet

    property double sessionId: 0
    property string filePath: ""
    property string fileName: ""
    property double fileSize: 0
    property bool sending: false
    property var initialFiles: []

    readonly property double sizeLimit: 16777216

    objectName: "documentSelector"
    busy: sending

    Component.onCompleted: {
        if (sheet.initialFiles.length > 0)
            Qt.callLater(sheet.take, sheet.initialFiles[0])
    }

    // A file over the limit is refused and closes the sheet; otherwise it replaces the choice.
    function take(file) {
        if (file.size > sheet.sizeLimit) {
            Shell.showMessageBar("O arquivo excede o limite de 16 MB.", Theme.danger, 1000)
            sheet.close()
            return
        }
        sheet.filePath = file.path
        sheet.fileName = file.name
        sheet.fileSize = file.size
    }
    function send() {
        if (sheet.filePath === "" || sheet.sending)
            return
        sheet.sending = true
        Chat.startSendDocument(sheet.filePath, sheet.sessionId)
    }

    Connections {
        target: FilePicker
        function onPicked(kind, files) {
            if (kind === "document" && sheet.visible)
                sheet.take(files[0])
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
                Shell.showMessageBar("Erro ao enviar documento: " + error, Theme.danger)
            sheet.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        ItemDelegate {
            objectName: "pickDocument"
            Layout.fillWidth: true
            text: "Selecionar Documento"
            Accessible.name: text
            enabled: !FilePicker.picking
            onClicked: FilePicker.pick("document", false)
            contentItem: RowLayout {
                spacing: 16
                Icon { name: "file"; color: Theme.navy }
                Label { Layout.fillWidth: true; textFormat: Text.PlainText; text: "Selecionar Documento"; color: Theme.text; font.pixelSize: 15 }
            }
        }
        Label {
            objectName: "documentChosen"
            Layout.fillWidth: true
            visible: sheet.filePath !== ""
            textFormat: Text.PlainText
            text: "Documento Selecionado: " + (sheet.fileName !== "" ? sheet.fileName : "Desconhecido")
                  + " (" + (sheet.fileSize / 1048576).toFixed(2) + " MB)"
            wrapMode: Text.Wrap
            color: Theme.text
        }
        UploadProgress {
            Layout.fillWidth: true
            filePath: sheet.filePath
            sending: sheet.sending
        }
        FilledButton {
            objectName: "sendDocumentButton"
            Layout.alignment: Qt.AlignHCenter
            visible: sheet.filePath !== ""
            text: "Enviar Documento"
            iconName: "send"
            fill: Theme.success
            enabled: !sheet.sending
            onClicked: sheet.send()
        }
    }
}
