import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A red counter that slides in when it appears; hidden at 0.
Rectangle {
    id: badge

    property int count: 0

    visible: count > 0
    width: Math.max(18, countLabel.implicitWidth + 8)
    height: 18
    radius: height / 2
    color: Theme.badge
    Accessible.ignored: true

    transform: Translate { id: shift }

    onVisibleChanged: if (visible) slideIn.restart()

    ParallelAnimation {
        id: slideIn
        NumberAnimation { target: shift; property: "x"; from: 10; to: 0; duration: 180; easing.type: Easing.OutCubic }
        NumberAnimation { target: badge; property: "opacity"; from: 0; to: 1; duration: 180 }
    }

    Label {
        id: countLabel
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: badge.count
        color: "white"
        font.pixelSize: 10
        font.bold: true
    }
}
