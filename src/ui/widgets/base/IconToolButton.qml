import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A round icon button whose tooltip is also its accessible name.
ToolButton {
    id: button

    property string iconName
    property color iconColor: Theme.navy
    property string tip
    property int iconSize: 24

    Accessible.name: tip
    ToolTip.text: tip
    ToolTip.visible: hovered && tip !== ""
    ToolTip.delay: 600
    icon.source: ""

    contentItem: Item {
        implicitWidth: button.iconSize
        implicitHeight: button.iconSize
        Icon { anchors.centerIn: parent; name: button.iconName; color: button.iconColor; size: button.iconSize }
    }
    background: Rectangle {
        implicitWidth: button.iconSize + 16
        implicitHeight: button.iconSize + 16
        radius: width / 2
        color: button.down ? "#1F1E1B4B" : button.hovered ? "#0F1E1B4B" : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.indigo
    }
}
