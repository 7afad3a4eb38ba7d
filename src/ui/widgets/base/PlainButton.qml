import QtQuick
import Zarvi.Ui

// A button of plain Qt Quick items, drawn like FilledButton or, flat, like TextButton: the
// login page is the first screen, and it shows without loading Qt Quick Controls. Behaves
// like those: a click or Space presses it, a click takes the focus, the focus ring shows only
// when the focus came from the keyboard.
Item {
    id: control

    property string text
    property bool flat: false
    property color fill: Theme.indigo
    property color textColor: flat ? Theme.indigo : "white"
    readonly property bool hovered: mouse.containsMouse
    readonly property bool down: mouse.pressed || spaceDown
    readonly property bool visualFocus: activeFocus && !focusFromMouse
    signal clicked()

    property bool spaceDown: false
    property bool focusFromMouse: false

    implicitHeight: 40
    activeFocusOnTab: true
    onActiveFocusChanged: {
        if (!activeFocus) {
            focusFromMouse = false
            spaceDown = false
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: control.clicked()

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat) {
            control.spaceDown = true
            event.accepted = true
        }
    }
    Keys.onReleased: function(event) {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat && control.spaceDown) {
            control.spaceDown = false
            event.accepted = true
            control.clicked()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: control.flat ? (control.down ? "#1F3F51B5" : control.hovered ? "#0F3F51B5" : "transparent")
                            : !control.enabled ? "#E5E7EB"
                            : control.down ? Qt.darker(control.fill, 1.2)
                            : control.hovered ? Qt.darker(control.fill, 1.08) : control.fill
        border.width: control.visualFocus ? 2 : 0
        border.color: control.flat ? Theme.indigo : Qt.darker(control.fill, 1.4)
    }

    // Where the Material button puts its label: 12 px above and below, 8 px at the sides.
    Text {
        textFormat: Text.PlainText
        x: 8
        y: 12
        width: control.width - 16
        height: control.height - 24
        text: control.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: control.flat ? Font.Medium : Font.Bold
        color: control.enabled ? control.textColor : "#9CA3AF"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: control.flat ? Text.ElideNone : Text.ElideRight
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        // Hover tints only where the platform uses hover effects, as the styled buttons do.
        hoverEnabled: Qt.styleHints.useHoverEffects
        onPressed: {
            control.focusFromMouse = true
            control.forceActiveFocus()
        }
        onClicked: control.clicked()
    }
}
