import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A small round icon button for what a list makes once per row: the shades, focus ring,
// tooltip, accessible name and keys (Space, Enter) of the toolbar buttons, without a Qt Quick
// Controls button in every row; its tooltip is made only while the pointer is over it.
Item {
    id: button

    // The tooltip, which is also the accessible name.
    property string tip
    property color hoverColor: "#0F1E1B4B"
    property color downColor: "#1F1E1B4B"
    // The ring drawn while the button has keyboard focus; without one, focus shows as the
    // hover shade.
    property color focusColor: Theme.indigo
    // What the button shows, centred.
    default property alias content: holder.data

    readonly property bool hovered: mouse.containsMouse
    readonly property bool down: mouse.pressed || keyDown
    // Focus only comes from the keyboard: a click does not take it.
    readonly property bool visualFocus: activeFocus
    property bool keyDown: false

    signal clicked()

    implicitWidth: 32
    implicitHeight: 32
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: tip
    Accessible.focusable: true
    Accessible.onPressAction: button.clicked()

    Keys.onPressed: function(event) {
        if (!event.isAutoRepeat && (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
            button.keyDown = true
            event.accepted = true
        }
    }
    Keys.onReleased: function(event) {
        if (button.keyDown && !event.isAutoRepeat) {
            button.keyDown = false
            event.accepted = true
            button.clicked()
        }
    }
    onActiveFocusChanged: if (!activeFocus) keyDown = false

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.down ? button.downColor
             : button.hovered || (button.visualFocus && button.focusColor.a === 0) ? button.hoverColor : "transparent"
        border.width: button.visualFocus && button.focusColor.a > 0 ? 2 : 0
        border.color: button.focusColor
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
        // A press puts the tooltip away until the pointer comes back: what the press opens (a
        // menu) takes the pointer, and the area would not hear it leave.
        onPressed: priv.tipDismissed = true
        onContainsMouseChanged: if (!containsMouse) priv.tipDismissed = false
    }

    QtObject {
        id: priv
        property bool tipDismissed: false
    }

    Loader {
        active: button.hovered && button.tip !== "" && !priv.tipDismissed
        sourceComponent: ToolTip {
            // Components made by a Loader reach this file's ids: Qt 6.4 cannot load bound ones.
            // qmllint disable unqualified
            parent: button
            visible: true
            delay: 600
            text: button.tip
            // qmllint enable unqualified
        }
    }
}
