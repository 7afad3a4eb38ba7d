import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarvi.Ui

// An image message: the picture (220 square, rounded), the sending state of an image the
// operator is still sending, its caption, and the viewer on a tap.
Column {
    id: bubble

    property Message message
    property color textColor: Theme.text

    readonly property var content: MessageViews.imageContent(message ? message.message : "")
    readonly property string status: message ? message.status : ""
    readonly property bool hasUrl: content.url !== ""
    readonly property bool hasLocal: content.localUrl !== ""
    property double uploadSent: 0
    property double uploadTotal: 0

    Connections {
        target: Chat
        enabled: bubble.status === "uploading" && bubble.content.localPath !== ""
        function onUploadProgress(filePath, sent, total) {
            if (filePath !== bubble.content.localPath)
                return
            bubble.uploadSent = sent
            bubble.uploadTotal = total
        }
    }
    // Which picture shows: the network one, the operator's file, or neither.
    readonly property string pictureKind: hasUrl ? "network" : hasLocal ? "local" : "none"

    objectName: "imageBubble"
    spacing: 5

    // Sending again a failed image: the controller drops the failed message and shows a new one.
    function retry() {
        if (!message)
            return
        if (content.localPath === "" || !ImageSender.retry(message))
            Shell.showMessageBar("Não há caminho local para reenviar.", "", 4000)
    }

    Item {
        id: frame
        objectName: "imageFrame"
        width: 220
        height: 220

        Rectangle {
            objectName: "imageUnavailable"
            anchors.fill: parent
            radius: 12
            color: "#E0E0E0"
            visible: bubble.pictureKind === "none"
            Label {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "Imagem indisponível"
                color: bubble.textColor
            }
        }

        // The operator's own file: at once under the network picture, alone (fitted) otherwise.
        RoundedImage {
            id: localPicture
            objectName: "localPicture"
            anchors.fill: parent
            radius: 12
            visible: bubble.hasLocal && opacity > 0
            source: bubble.hasLocal ? bubble.content.localUrl : ""
            fillMode: bubble.hasUrl ? RoundedImage.Cover : RoundedImage.ScaleDown
            opacity: bubble.hasUrl && networkPicture.status === RoundedImage.Ready ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }

        RoundedImage {
            id: networkPicture
            objectName: "networkPicture"
            anchors.fill: parent
            radius: 12
            source: bubble.content.url
            fillMode: RoundedImage.Cover
            opacity: status === RoundedImage.Ready ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }

        // A network picture that cannot be loaded, with nothing local to show instead.
        Rectangle {
            objectName: "imageBroken"
            anchors.fill: parent
            radius: 12
            color: "#E0E0E0"
            visible: networkPicture.status === RoundedImage.Error && !bubble.hasLocal
            // The layers' insides are made only while they show: a conversation holds many pictures.
            Loader {
                anchors.centerIn: parent
                active: parent.visible
                sourceComponent: Icon {
                    name: "brokenImage"
                    color: "#9E9E9E"
                    size: 48
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: viewer.open()
        }

        Rectangle {
            objectName: "uploadingLayer"
            anchors.fill: parent
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.26)
            visible: bubble.status === "uploading"
            Loader {
                anchors.centerIn: parent
                active: parent.visible
                sourceComponent: BusyIndicator {
                    width: 28
                    height: 28
                    padding: 0
                    running: true
                    Material.accent: "white"
                }
            }
            // How far the picture's upload is, from the network's own reports.
            ProgressBar {
                objectName: "imageUploadProgress"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                visible: bubble.uploadTotal > 0
                from: 0
                to: Math.max(1, bubble.uploadTotal)
                value: bubble.uploadSent
                Material.accent: "white"
            }
        }

        Rectangle {
            objectName: "failedLayer"
            anchors.fill: parent
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.38)
            visible: bubble.status === "error"
            // Taps on the layer stay here: the picture's viewer is not what a failed send needs.
            MouseArea { anchors.fill: parent }
            Loader {
                anchors.centerIn: parent
                active: parent.visible
                sourceComponent: Column {
                    spacing: 6
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "errorOutline"
                        color: "white"
                        size: 28
                    }
                    Label {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Falha ao enviar"
                        color: "white"
                        font.bold: true
                    }
                    FilledButton {
                        objectName: "retryButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Tentar novamente"
                        fill: "white"
                        textColor: Theme.text
                        font.bold: false
                        onClicked: bubble.retry() // qmllint disable unqualified
                    }
                    TextButton {
                        objectName: "discardButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Descartar"
                        textColor: "white"
                        onClicked: ImageSender.discard(bubble.message) // qmllint disable unqualified
                    }
                }
            }
        }
    }

    ImageCaption {
        objectName: "imageCaption"
        width: frame.width
        visible: text.trim() !== ""
        text: bubble.content.caption
        message: bubble.message
        textColor: bubble.textColor
    }

    ImageViewer {
        id: viewer
        url: bubble.content.url
        localUrl: bubble.content.localUrl
    }
}
