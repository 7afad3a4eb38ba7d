pragma ComponentBehavior: Bound

import QtQuick
import Zarvi.Ui

// A labelled field: the label in bold, 5 px, then a white pill holding the text field, and
// the validation message under it once the form was submitted.
// Plain Qt Quick items drawn like the Material field: the login page is the first screen, and
// it shows without loading Qt Quick Controls.
Column {
    id: root

    property string label
    property bool obscureText: false
    property string errorText
    property alias text: field.text
    property alias field: field
    signal submitted()

    spacing: 5

    Text {
        textFormat: Text.PlainText
        text: root.label
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.bold: true
        color: Theme.text
    }

    Rectangle {
        width: root.width
        height: 48
        radius: 30
        color: "white"
        // 1 px outline: faint grey at rest, indigo with the focus.
        border.width: 1
        border.color: field.activeFocus ? Theme.indigo : "#D1D5DB"

        TextInput {
            id: field
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            echoMode: root.obscureText ? TextInput.Password : TextInput.Normal
            font.family: Theme.fontFamily
            font.pointSize: 14
            color: Theme.fieldText
            selectionColor: Theme.indigo
            selectedTextColor: "white"
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            activeFocusOnTab: true
            Accessible.name: root.label
            Accessible.description: root.errorText
            onAccepted: root.submitted()

            // A 2 px indigo cursor that blinks, restarted by every move.
            cursorDelegate: Rectangle {
                id: cursor
                color: Theme.indigo
                width: 2
                visible: field.activeFocus && !field.readOnly && field.selectionStart === field.selectionEnd

                Connections {
                    target: field
                    function onCursorPositionChanged() {
                        cursor.opacity = 1
                        blink.restart()
                    }
                }

                Timer {
                    id: blink
                    running: field.activeFocus && !field.readOnly && interval != 0
                    repeat: true
                    interval: Qt.styleHints.cursorFlashTime / 2
                    onTriggered: cursor.opacity = !cursor.opacity ? 1 : 0
                    onRunningChanged: cursor.opacity = 1
                }
            }
        }
    }

    Text {
        objectName: "error"
        textFormat: Text.PlainText
        visible: root.errorText.length > 0
        text: root.errorText
        color: Theme.danger
        font.family: Theme.fontFamily
        font.pixelSize: 12
        leftPadding: 16
    }
}
