import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A filled button drawn without shader effects, so it renders the same on every scene-graph
// backend (the software renderer has no elevation shadows).
Button {
    id: control

    property color fill: Theme.indigo
    property color textColor: "white"

    font.capitalization: Font.MixedCase
    topInset: 0
    bottomInset: 0
    font.bold: true
    Accessible.name: text

    contentItem: Label {
        textFormat: Text.PlainText
        text: control.text
        font: control.font
        color: control.enabled ? control.textColor : "#9CA3AF"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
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
