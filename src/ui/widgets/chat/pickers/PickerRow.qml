import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// One row of a picker: an icon, a title and a line under it; the chosen row reads green on
// light green.
ItemDelegate {
    id: row

    property string iconName
    property color iconColor: Theme.navy
    property string title
    property string subtitle
    property bool selected: false
    property int subtitleLines: 1

    width: ListView.view ? ListView.view.width : implicitWidth
    text: title
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.role: Accessible.ListItem
    Accessible.selected: selected

    background: Rectangle {
        radius: 8
        color: row.selected ? "#DEF7EC" : row.hovered ? "#F3F4F6" : "transparent"
    }
    contentItem: RowLayout {
        spacing: 16
        Icon { name: row.iconName; color: row.iconColor; size: 24 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.title
                font.pixelSize: 15
                font.bold: row.selected
                color: row.selected ? Theme.success : Theme.text
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.subtitle
                font.pixelSize: 13
                color: row.selected ? Theme.success : Theme.muted
                wrapMode: Text.Wrap
                maximumLineCount: row.subtitleLines
                elide: Text.ElideRight
            }
        }
    }
}
