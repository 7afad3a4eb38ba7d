import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// A labelled box of the scheduling form that opens a chooser when pressed.
AbstractButton {
    id: box

    property string label
    property string value
    property string iconName

    implicitHeight: column.implicitHeight + 20
    Accessible.role: Accessible.Button
    Accessible.name: label + ": " + value

    background: Rectangle {
        radius: 8
        color: box.hovered ? "#F3F4F6" : "white"
        border.color: box.activeFocus ? Theme.navy : "#D1D5DB"
    }
    contentItem: ColumnLayout {
        id: column
        spacing: 4
        Label {
            textFormat: Text.PlainText
            text: box.label
            font.pixelSize: 12
            color: Theme.muted
        }
        RowLayout {
            spacing: 8
            Icon { name: box.iconName; color: Theme.navy; size: 20 }
            Label {
                objectName: "boxValue"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: box.value
                color: Theme.text
                elide: Text.ElideRight
            }
        }
    }
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
}
