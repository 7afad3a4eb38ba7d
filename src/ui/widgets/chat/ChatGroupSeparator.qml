import QtQuick
import Zarvi.Ui

// The day above its first message ("5/3/2024"), a dark box centred over the list.
Item {
    id: separator

    property string day

    objectName: "chatGroupSeparator"
    implicitHeight: 46
    height: implicitHeight
    Accessible.role: Accessible.Heading
    Accessible.name: day

    Rectangle {
        anchors.centerIn: parent
        width: 100
        height: 30
        radius: 10
        color: "#1E1B4B"
        border.color: "#A6A6A6"
        border.width: 1

        Text {
            objectName: "dayText"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: separator.day
            color: "#F3F4F6"
            font.pixelSize: 13
            font.bold: true
        }
    }
}
