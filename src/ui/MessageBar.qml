import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The transient message bar: one line of text, shown for a while, replaced by the next one.
Rectangle {
    id: bar

    property alias text: label.text
    objectName: "messageBar"
    visible: false
    radius: 4
    color: "#323232"
    width: Math.min(label.implicitWidth + 48, parent ? parent.width - 32 : 600)
    height: 48
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    function show(text, background, durationMs) {
        label.text = text
        bar.color = background ? background : "#323232"
        timer.interval = durationMs > 0 ? durationMs : 4000
        bar.visible = true
        timer.restart()
    }

    function hide() {
        timer.stop()
        bar.visible = false
    }

    Label {
        id: label
        anchors.centerIn: parent
        color: "white"
        elide: Text.ElideRight
        width: Math.min(implicitWidth, bar.width - 48)
    }

    Timer {
        id: timer
        onTriggered: bar.visible = false
    }
}
