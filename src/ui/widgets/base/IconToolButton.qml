import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A round icon button whose tooltip is also its accessible name.
ToolButton {
    id: button

    property string iconName
    property color iconColor: Theme.navy
    property string tip

    Accessible.name: tip
    ToolTip.text: tip
    ToolTip.visible: hovered && tip !== ""
    ToolTip.delay: 600
    icon.source: ""

    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24
        Icon { anchors.centerIn: parent; name: button.iconName; color: button.iconColor; size: 24 }
    }
    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        radius: 20
        color: button.down ? "#1F1E1B4B" : button.hovered ? "#0F1E1B4B" : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.indigo
    }
}
