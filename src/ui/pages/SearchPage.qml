import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The session search of the narrow layout, on "/search": a picked result opens on "/chat" above
// this page, so going back returns to the same results.
Page {
    id: page

    property var routeArguments: ({})
    readonly property SessionSearch search: SessionSearch {}

    objectName: "searchPage"
    title: "Pesquisar Sessões"
    background: Rectangle { color: "white" }

    header: Rectangle {
        implicitHeight: 56
        color: "white"
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 16
            spacing: 8
            IconToolButton {
                id: backButton
                objectName: "backButton"
                KeyNavigation.tab: view.field
                KeyNavigation.backtab: view.list
                iconName: "back"
                iconColor: Theme.text
                tip: "Voltar"
                onClicked: Navigator.back()
            }
            Label {
                objectName: "searchTitle"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: page.title
                font.pixelSize: 20
                font.bold: true
                color: Theme.text
                elide: Text.ElideRight
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#E5E7EB" }
    }

    SessionSearchView {
        id: view
        anchors.fill: parent
        anchors.topMargin: 8
        search: page.search
        statusColor: "#1976D2"
        tabBefore: backButton
        tabAfter: backButton
        onPicked: function(row) { SessionOpening.openSearchResult(page.search, row, true) }
    }

    Component.onCompleted: view.field.forceActiveFocus()
}
