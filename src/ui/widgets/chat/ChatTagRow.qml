pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The session's tags under the customer's name: "Tags: " and one chip per tag, in the tag's
// own colours (white text on black when a colour is not "#" and six hex digits). Scrolls
// sideways when the tags do not fit.
Flickable {
    id: row

    property Session session
    readonly property ObservableList tags: session ? session.tags : null

    signal tapped()

    objectName: "chatTagRow"
    implicitHeight: 20
    contentWidth: chips.width
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    Accessible.role: Accessible.Button
    Accessible.name: "Tags"
    Accessible.onPressAction: row.tapped()

    function argb(value) { return "#" + ("00000000" + (value >>> 0).toString(16)).slice(-8) }

    Row {
        id: chips
        height: row.height
        spacing: 4

        Text {
            objectName: "tagsLabel"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: "Tags: "
            font.pixelSize: 12
            font.bold: true
            color: Theme.text
        }

        Repeater {
            model: row.tags
            delegate: Rectangle {
                id: chip
                required property tag modelData
                objectName: "tagChip"
                anchors.verticalCenter: parent.verticalCenter
                width: label.implicitWidth + 12
                height: label.implicitHeight + 4
                radius: 8
                color: row.argb(Tags.backgroundColor(modelData.backgroundColor))
                Text {
                    id: label
                    objectName: "tagText"
                    anchors.centerIn: parent
                    text: chip.modelData.text
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    font.bold: true
                    color: row.argb(Tags.textColor(chip.modelData.textColor))
                }
            }
        }
    }

    TapHandler { onTapped: row.tapped() }
}
