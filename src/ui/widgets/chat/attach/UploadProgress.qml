import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// How far the upload of a file is, from the network's own reports: a bar and "sent of total".
ColumnLayout {
    id: progress

    property string filePath
    property bool sending: false
    property double sent: 0
    property double total: 0

    visible: sending
    spacing: 2

    onSendingChanged: {
        sent = 0
        total = 0
    }

    function megabytes(bytes) { return (bytes / 1048576).toFixed(1).replace(".", ",") + " MB" }

    Connections {
        target: Chat
        function onUploadProgress(filePath, sent, total) {
            if (!progress.sending || filePath !== progress.filePath)
                return
            progress.sent = sent
            progress.total = total
        }
    }

    ProgressBar {
        objectName: "uploadProgressBar"
        Layout.fillWidth: true
        from: 0
        to: Math.max(1, progress.total)
        value: progress.sent
        indeterminate: progress.total <= 0
    }
    Label {
        objectName: "uploadProgressText"
        Layout.alignment: Qt.AlignHCenter
        textFormat: Text.PlainText
        text: progress.total > 0 ? progress.megabytes(progress.sent) + " de " + progress.megabytes(progress.total) : "Enviando..."
        color: Theme.muted
        font.pixelSize: 12
    }
}
