pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Takes photos one at a time and sends them to the session the sheet was opened for, as the
// image sheet sends its files. Photos taken while a send runs stay for the next one: only the
// sent ones leave, and the sheet closes when none is left.
BottomSheet {
    id: sheet

    property double sessionId: 0
    property var paths: []
    property var sendingPaths: []
    readonly property bool sending: sendingPaths.length > 0

    objectName: "cameraWidget"
    busy: sending || camera.busy

    function add(path) {
        const next = sheet.paths.slice()
        next.push(path)
        sheet.paths = next
    }
    function remove(index) {
        const next = sheet.paths.slice()
        next.splice(index, 1)
        sheet.paths = next
    }
    function send() {
        if (sheet.paths.length === 0 || sheet.sending)
            return
        sheet.sendingPaths = sheet.paths.slice()
        ImageSender.startSendImages(sheet.sendingPaths, sheet.sessionId)
    }

    CameraCapture {
        id: camera
        onTaken: function(path) { sheet.add(path) }
        onFailed: function(reason) { Shell.showMessageBar("Erro ao capturar imagem: " + reason, Theme.danger, 0, "Erro") }
    }
    Connections {
        target: ImageSender
        function onImagesSent(filePaths) {
            if (!sheet.sending || JSON.stringify(filePaths) !== JSON.stringify(sheet.sendingPaths))
                return
            const left = sheet.paths.slice()
            for (const path of filePaths) {
                const at = left.indexOf(path)
                if (at >= 0)
                    left.splice(at, 1)
            }
            sheet.paths = left
            sheet.sendingPaths = []
            if (left.length === 0)
                sheet.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        ItemDelegate {
            objectName: "capturePhoto"
            Layout.fillWidth: true
            text: "Capturar imagem"
            Accessible.name: text
            Accessible.description: "Toque para capturar"
            enabled: !camera.busy
            onClicked: camera.capture()
            contentItem: RowLayout {
                spacing: 16
                Icon { name: "camera"; color: Theme.navy }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label { Layout.fillWidth: true; textFormat: Text.PlainText; text: "Capturar imagem"; color: Theme.text; font.pixelSize: 15 }
                    Label { Layout.fillWidth: true; textFormat: Text.PlainText; text: "Toque para capturar"; color: Theme.hint; font.pixelSize: 13 }
                }
            }
        }
        Label {
            objectName: "noCamera"
            Layout.fillWidth: true
            visible: !camera.available
            textFormat: Text.PlainText
            text: "Nenhuma câmera encontrada."
            color: Theme.text
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        ListView {
            id: row
            objectName: "photoRow"
            Layout.fillWidth: true
            Layout.preferredHeight: 220
            visible: sheet.paths.length > 0
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: sheet.paths
            ScrollBar.horizontal: ScrollBar {}
            delegate: Item {
                id: photo
                required property string modelData
                required property int index
                width: 160
                height: 220
                RoundedImage {
                    objectName: "photo"
                    anchors.fill: parent
                    radius: 10
                    fillMode: RoundedImage.Cover
                    source: "file://" + photo.modelData
                }
                AbstractButton {
                    objectName: "removePhoto"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 6
                    width: 24
                    height: 24
                    Accessible.name: "Remover foto"
                    onClicked: sheet.remove(photo.index)
                    background: Rectangle { radius: 12; color: "#CC111827" }
                    contentItem: Icon { name: "close"; size: 16; color: "white" }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: sheet.paths.length > 0
            Button {
                objectName: "captureAnother"
                flat: true
                text: "Capturar outra"
                font.capitalization: Font.MixedCase
                enabled: !camera.busy
                onClicked: camera.capture()
                contentItem: RowLayout {
                    spacing: 8
                    Icon { name: "addPhoto"; size: 20; color: Theme.navy }
                    Label { textFormat: Text.PlainText; text: "Capturar outra"; color: Theme.navy; font.pixelSize: 14 }
                }
            }
            Item { Layout.fillWidth: true }
            FilledButton {
                objectName: "sendPhotosButton"
                text: sheet.sending ? "Enviando..." : "Enviar " + sheet.paths.length
                iconName: "send"
                fill: Theme.success
                enabled: !sheet.sending
                onClicked: sheet.send()
            }
        }
    }
}
