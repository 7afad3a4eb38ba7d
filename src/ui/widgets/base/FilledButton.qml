import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A filled button drawn without shader effects, so it renders the same on every scene-graph
// backend (the software renderer has no elevation shadows).
Button {
    id: control

    property color fill: Theme.indigo
    property color textColor: "white"
    // An icon before the text, drawn in the text's colour; none when empty.
    property string iconName: ""

    font.capitalization: Font.MixedCase
    topInset: 0
    bottomInset: 0
    font.bold: true
    Accessible.name: text

    contentItem: Item {
        implicitWidth: buttonIcon.width + (buttonIcon.visible ? 8 : 0) + buttonLabel.implicitWidth
        implicitHeight: Math.max(buttonIcon.height, buttonLabel.implicitHeight)
        Icon {
            id: buttonIcon
            visible: control.iconName !== ""
            width: visible ? 20 : 0
            size: 20
            anchors.verticalCenter: parent.verticalCenter
            x: Math.max(0, (parent.width - width - (visible ? 8 : 0) - buttonLabel.implicitWidth) / 2)
            name: control.iconName
            color: buttonLabel.color
        }
        Label {
            id: buttonLabel
            textFormat: Text.PlainText
            text: control.text
            font: control.font
            color: control.enabled ? control.textColor : "#9CA3AF"
            x: buttonIcon.visible ? buttonIcon.x + buttonIcon.width + 8 : 0
            width: parent.width - x
            height: parent.height
            horizontalAlignment: buttonIcon.visible ? Text.AlignLeft : Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        implicitHeight: 40
        radius: 6
        color: !control.enabled ? "#E5E7EB"
                                : control.down ? Qt.darker(control.fill, 1.2)
                                : control.hovered ? Qt.darker(control.fill, 1.08) : control.fill
        border.width: control.visualFocus ? 2 : 0
        border.color: Qt.darker(control.fill, 1.4)
    }
}
