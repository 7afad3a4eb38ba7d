import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A flat text button (links, dialog actions) in the given colour.
Button {
    id: control

    property color textColor: Theme.indigo

    flat: true
    font.capitalization: Font.MixedCase
    topInset: 0
    bottomInset: 0
    Accessible.name: text

    contentItem: Label {
        textFormat: Text.PlainText
        text: control.text
        font: control.font
        color: control.enabled ? control.textColor : "#9CA3AF"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitHeight: 40
        radius: 6
        color: control.down ? "#1F3F51B5" : control.hovered ? "#0F3F51B5" : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.indigo
    }
}
