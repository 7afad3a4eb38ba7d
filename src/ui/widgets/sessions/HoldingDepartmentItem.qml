import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// A department's header in the waiting list, with the number of its waiting sessions.
Rectangle {
    id: header

    property string name
    property int count: 0

    objectName: "holdingDepartmentItem"
    implicitHeight: 40
    radius: 8
    color: Theme.navy
    Accessible.role: Accessible.Heading
    Accessible.name: name

    Label {
        objectName: "departmentName"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 64)
        text: header.name
        color: Theme.textOnNavy
        font.pixelSize: 16
        font.bold: true
        elide: Text.ElideRight
    }

    CountBadge {
        objectName: "departmentBadge"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        count: header.count
    }
}
