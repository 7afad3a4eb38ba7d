pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Gathers image files (16 MiB each at most; bigger ones are left out) and sends them to the
// session the sheet was opened for. Images added while a send runs stay for the next one:
// only the sent ones leave, and the sheet closes when none is left.
BottomSheet {
    id: sheet

    property double sessionId: 0
    property var paths: []
    property var sendingPaths: []
    readonly property bool sending: sendingPaths.length > 0
    // Files handed over when the sheet opens: dropped files, or a pasted image written to a
    // temporary file, which goes once it is sent or left out.
    property var initialFiles: []
    property var temporaries: []

    readonly property double sizeLimit: 16777216

    objectName: "imageSelector"
    busy: sending

    Component.onCompleted: sheet.add(sheet.initialFiles)
    Component.onDestruction: {
        for (const path of sheet.temporaries)
            if (sheet.sendingPaths.indexOf(path) < 0)
                FilePicker.removeTemporary(path)
    }

    function add(files) {
        const next = sheet.paths.slice()
        const temporary = sheet.temporaries.slice()
        for (const file of files) {
            if (file.temporary)
                temporary.push(file.path)
            if (file.size <= sheet.sizeLimit)
                next.push(file.path)
            else if (file.temporary)
                FilePicker.removeTemporary(file.path)
        }
        sheet.paths = next
        sheet.temporaries = temporary
    }
    function forget(path) {
        const at = sheet.temporaries.indexOf(path)
        if (at < 0)
            return
        FilePicker.removeTemporary(path)
        const left = sheet.temporaries.slice()
        left.splice(at, 1)
        sheet.temporaries = left
    }
    function remove(index) {
        const next = sheet.paths.slice()
        const removed = next.splice(index, 1)[0]
        sheet.paths = next
        if (next.indexOf(removed) < 0)
            sheet.forget(removed)
    }
    function send() {
        if (sheet.paths.length === 0 || sheet.sending)
            return
        sheet.sendingPaths = sheet.paths.slice()
        ImageSender.startSendImages(sheet.sendingPaths, sheet.sessionId)
    }

    Connections {
        target: FilePicker
        function onPicked(kind, files) {
            if (kind === "image" && sheet.visible)
                sheet.add(files)
        }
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
            for (const path of filePaths)
                sheet.forget(path)
            if (left.length === 0)
                sheet.close()
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        ItemDelegate {
            objectName: "pickImages"
            Layout.fillWidth: true
            text: "Selecionar imagens"
            Accessible.name: text
            enabled: !FilePicker.picking
            onClicked: FilePicker.pick("image", true)
            contentItem: RowLayout {
                spacing: 16
                Icon { name: "image"; color: Theme.navy }
                Label { Layout.fillWidth: true; textFormat: Text.PlainText; text: "Selecionar imagens"; color: Theme.text; font.pixelSize: 15 }
            }
        }
        GridView {
            id: grid
            objectName: "imageGrid"
            Layout.fillWidth: true
            Layout.preferredHeight: 220
            visible: sheet.paths.length > 0
            clip: true
            // No current cell: a view following one scrolls away from the cell the operator aims at
            // whenever the list changes.
            currentIndex: -1
            cellWidth: Math.floor(width / 3)
            cellHeight: cellWidth
            model: sheet.paths
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: cell
                required property string modelData
                required property int index
                width: grid.cellWidth
                height: grid.cellHeight
                Image {
                    anchors.fill: parent
                    anchors.margins: 3
                    source: "file://" + cell.modelData
                    sourceSize: Qt.size(256, 256)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    clip: true
                }
                AbstractButton {
                    objectName: "removeImage"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 8
                    width: 24
                    height: 24
                    Accessible.name: "Remover imagem"
                    onClicked: sheet.remove(cell.index)
                    background: Rectangle { radius: 6; color: "#CC111827" }
                    contentItem: Icon { name: "close"; size: 16; color: "white" }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: sheet.paths.length > 0
            Button {
                objectName: "pickMoreImages"
                flat: true
                text: "Selecionar mais fotos"
                font.capitalization: Font.MixedCase
                enabled: !sheet.sending && !FilePicker.picking
                onClicked: FilePicker.pick("image", true)
            }
            Item { Layout.fillWidth: true }
            FilledButton {
                objectName: "sendImagesButton"
                text: sheet.sending ? "Enviando..." : "Enviar " + sheet.paths.length
                iconName: "send"
                fill: Theme.success
                enabled: !sheet.sending
                onClicked: sheet.send()
            }
        }
    }
}
