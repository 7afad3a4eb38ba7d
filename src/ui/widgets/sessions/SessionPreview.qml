import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The line under a row's name, as its row model gives it (SessionRows: previewKind,
// previewText, previewIcon).
Item {
    id: preview

    // "none" | "deleted" | "markup" | "plain"; markup is sanitised HTML already cut to the width.
    property string kind
    property string text
    property string icon

    implicitHeight: 20

    RowLayout {
        anchors.fill: parent
        spacing: preview.kind === "deleted" ? 2 : 4
        visible: preview.kind !== "markup"

        Icon {
            name: preview.kind === "deleted" ? "block" : preview.icon
            visible: name !== ""
            size: preview.kind === "deleted" ? 14 : 16
            color: preview.kind === "deleted" ? Theme.deleted : Theme.muted
        }
        Label {
            objectName: "previewText"
            Layout.fillWidth: true
            text: preview.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 14
            font.bold: preview.kind === "none"
            font.italic: preview.kind === "none" || preview.kind === "deleted"
            color: preview.kind === "deleted" ? Theme.deleted : Theme.muted
        }
    }

    Text {
        objectName: "previewMarkup"
        anchors.fill: parent
        visible: preview.kind === "markup"
        text: visible ? preview.text : ""
        textFormat: Text.StyledText
        font.pixelSize: 14
        color: Theme.muted
        clip: true
        wrapMode: Text.NoWrap
        verticalAlignment: Text.AlignVCenter
    }
}
