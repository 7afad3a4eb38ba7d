import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zarvi.Ui

// A labelled field: the label in bold, 5 px, then a white pill holding the text field, and
// the validation message under it once the form was submitted.
ColumnLayout {
    id: root

    property string label
    property bool obscureText: false
    property string errorText
    property alias text: field.text
    property alias field: field
    signal submitted()

    spacing: 5

    Label {
        text: root.label
        font.bold: true
        color: Theme.text
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 48
        radius: 30
        color: "white"
        // 1 px outline: faint grey at rest, indigo with the focus.
        border.width: 1
        border.color: field.activeFocus ? Theme.indigo : "#D1D5DB"

        TextField {
            id: field
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            echoMode: root.obscureText ? TextInput.Password : TextInput.Normal
            placeholderTextColor: Theme.hint
            font.pointSize: 14
            background: null
            verticalAlignment: TextInput.AlignVCenter
            topPadding: 0
            bottomPadding: 0
            Accessible.name: root.label
            Accessible.description: root.errorText
            onAccepted: root.submitted()
        }
    }

    Label {
        objectName: "error"
        visible: root.errorText.length > 0
        text: root.errorText
        color: Theme.danger
        font.pixelSize: 12
        leftPadding: 16
    }
}
