import QtQuick
import Zarvi.Ui

// The transient message bar: one line of text, shown for a while, replaced by the next one.
// Plain Qt Quick items: the window shows it over the login page, which starts without Qt Quick
// Controls.
Rectangle {
    id: bar

    property alias text: label.text
    objectName: "messageBar"
    visible: false
    radius: 4
    color: "#323232"
    width: Math.min(row.implicitWidth + 48, parent ? parent.width - 32 : 600)
    height: 48
    Accessible.role: Accessible.AlertMessage
    Accessible.name: titleText ? titleText + ": " + label.text : label.text

    // Shown in bold before the text when set (an "Erro" bar).
    property string titleText: ""

    function show(text, background, durationMs, title) {
        label.text = text
        bar.titleText = title ? title : ""
        bar.color = background ? background : "#323232"
        timer.interval = durationMs > 0 ? durationMs : 4000
        bar.visible = true
        timer.restart()
    }

    function hide() {
        timer.stop()
        bar.visible = false
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Text {
            id: titleLabel
            objectName: "messageBarTitle"
            textFormat: Text.PlainText
            visible: bar.titleText !== ""
            text: bar.titleText
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.bold: true
        }
        Text {
            id: label
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            elide: Text.ElideRight
            width: Math.min(implicitWidth, bar.width - 48 - (titleLabel.visible ? titleLabel.width + row.spacing : 0))
        }
    }

    Timer {
        id: timer
        onTriggered: bar.visible = false
    }
}
