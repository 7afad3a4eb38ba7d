import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// The outlined query field of the session search: a search icon in front and the label
// "Buscar Sessão", which rises into the outline once the field has focus or text.
Rectangle {
    id: root

    property alias text: field.text
    property alias field: field
    readonly property string label: "Buscar Sessão"
    property Item tabNext: null
    property Item tabPrevious: null
    readonly property bool raised: field.activeFocus || field.text.length > 0

    implicitHeight: 52
    radius: 4
    color: "white"
    border.width: field.activeFocus ? 2 : 1
    border.color: field.activeFocus ? Theme.navy : "#9CA3AF"

    Icon {
        id: searchIcon
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 22
        color: field.activeFocus ? Theme.navy : Theme.muted
    }

    TextField {
        id: field
        objectName: "searchField"
        anchors.left: searchIcon.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        background: null
        topPadding: 0
        bottomPadding: 0
        leftPadding: 0
        rightPadding: 0
        font.pixelSize: 16
        color: Theme.text
        selectByMouse: true
        Accessible.name: root.label
        KeyNavigation.tab: root.tabNext
        KeyNavigation.backtab: root.tabPrevious
    }

    Label {
        objectName: "searchLabel"
        textFormat: Text.PlainText
        text: root.label
        x: root.raised ? 10 : field.x
        y: root.raised ? -height / 2 : (root.height - height) / 2
        leftPadding: root.raised ? 4 : 0
        rightPadding: root.raised ? 4 : 0
        font.pixelSize: root.raised ? 12 : 16
        color: field.activeFocus ? Theme.navy : Theme.muted
        background: Rectangle { color: "white"; visible: root.raised }
        Accessible.ignored: true // the field carries the label
    }
}
