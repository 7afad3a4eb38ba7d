import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// A titled notice: "Erro" or "Sucesso" and one line. Form errors sit at the bottom in white on
// red, confirmations at the bottom on green; the rest at the top in the default style.
Popup {
    id: notice

    property int overlayId: -1
    property string title
    property string text
    property string placement: "top"   // "top" or "bottom"
    property string tone: "default"    // "default", "error", "success"
    property int durationMs: 3000

    objectName: "titledNotice"
    x: (parent.width - width) / 2
    y: placement === "bottom" ? parent.height - height - 24 : 24
    width: Math.min(480, parent.width - 32)
    padding: 16
    closePolicy: Popup.CloseOnEscape
    Accessible.role: Accessible.AlertMessage
    Accessible.name: title + ": " + text

    background: Rectangle {
        radius: 8
        color: notice.tone === "error" ? Theme.danger : notice.tone === "success" ? Theme.success : "#FFFFFF"
        border.width: notice.tone === "default" ? 1 : 0
        border.color: "#E5E7EB"
    }

    contentItem: ColumnLayout {
        spacing: 4
        Label {
            textFormat: Text.PlainText
            text: notice.title
            font.bold: true
            color: notice.tone === "default" ? Theme.text : "white"
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: notice.text
            wrapMode: Text.Wrap
            color: notice.tone === "default" ? Theme.text : "white"
        }
    }

    Timer {
        running: notice.opened && notice.durationMs > 0
        interval: notice.durationMs
        onTriggered: notice.close()
    }

    onClosed: Navigator.closeOverlay(overlayId)
}
