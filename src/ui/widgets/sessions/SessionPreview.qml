import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The line under a row's name; what it shows is decided by App.sessionPreview.
Item {
    id: preview

    property QtObject session
    property bool holding: false
    // Re-read whenever the last message, or its status or content, changes.
    readonly property var lastMessage: session ? session.lastMessage : null
    readonly property var info: {
        void (lastMessage ? lastMessage.status + lastMessage.message : "")
        return session ? App.sessionPreview(session, width, holding) : ({})
    }

    implicitHeight: 20

    RowLayout {
        anchors.fill: parent
        spacing: preview.info.kind === "deleted" ? 2 : 4
        visible: preview.info.kind !== "markup"

        Icon {
            name: preview.info.kind === "deleted" ? "block" : (preview.info.icon || "")
            visible: name !== ""
            size: preview.info.kind === "deleted" ? 14 : 16
            color: preview.info.kind === "deleted" ? Theme.deleted : Theme.muted
        }
        Label {
            objectName: "previewText"
            Layout.fillWidth: true
            text: preview.info.text || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 14
            font.bold: preview.info.kind === "none"
            font.italic: preview.info.kind === "none" || preview.info.kind === "deleted"
            color: preview.info.kind === "deleted" ? Theme.deleted : Theme.muted
        }
    }

    Text {
        objectName: "previewMarkup"
        anchors.fill: parent
        visible: preview.info.kind === "markup"
        text: visible ? preview.info.text : ""
        textFormat: Text.StyledText
        font.pixelSize: 14
        color: Theme.muted
        clip: true
        wrapMode: Text.NoWrap
        verticalAlignment: Text.AlignVCenter
    }
}
