import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The line under a row's name; what it shows is decided by SessionRowText, which follows the
// last message. The row reads its time and department box from the same `texts`.
Item {
    id: preview

    property Session session
    property bool holding: false
    readonly property alias texts: rowText

    SessionRowText {
        id: rowText
        session: preview.session
        holding: preview.holding
        previewWidth: preview.width
    }

    implicitHeight: 20

    RowLayout {
        anchors.fill: parent
        spacing: rowText.previewKind === "deleted" ? 2 : 4
        visible: rowText.previewKind !== "markup"

        Icon {
            name: rowText.previewKind === "deleted" ? "block" : rowText.previewIcon
            visible: name !== ""
            size: rowText.previewKind === "deleted" ? 14 : 16
            color: rowText.previewKind === "deleted" ? Theme.deleted : Theme.muted
        }
        Label {
            objectName: "previewText"
            Layout.fillWidth: true
            text: rowText.previewText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 14
            font.bold: rowText.previewKind === "none"
            font.italic: rowText.previewKind === "none" || rowText.previewKind === "deleted"
            color: rowText.previewKind === "deleted" ? Theme.deleted : Theme.muted
        }
    }

    Text {
        objectName: "previewMarkup"
        anchors.fill: parent
        visible: rowText.previewKind === "markup"
        text: visible ? rowText.previewText : ""
        textFormat: Text.StyledText
        font.pixelSize: 14
        color: Theme.muted
        clip: true
        wrapMode: Text.NoWrap
        verticalAlignment: Text.AlignVCenter
    }
}
