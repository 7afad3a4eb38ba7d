import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The session search of the wide layout: a white dialog 500 by 600 with the query field and the
// results. Picking a result shows it beside the panel and closes the dialog. A new dialog (and
// a new search, listing everything) each time it is opened.
Popup {
    id: dialog

    property int overlayId: -1
    readonly property SessionSearch search: SessionSearch {}
    readonly property string title: "Pesquisar Sessões"

    objectName: "searchModalDesktop"
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(500, parent ? parent.width - 32 : 500)
    height: Math.min(600, parent ? parent.height - 32 : 600)
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle { radius: 8; color: "white" }

    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 8
            Layout.topMargin: 8
            Layout.preferredHeight: 56
            Label {
                objectName: "searchTitle"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: dialog.title
                font.pixelSize: 20
                font.bold: true
                color: Theme.text
                elide: Text.ElideRight
            }
            IconToolButton {
                objectName: "closeButton"
                iconName: "close"
                iconColor: Theme.text
                tip: "Fechar"
                onClicked: dialog.close()
            }
        }

        SessionSearchView {
            id: view
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.bottomMargin: 8
            search: dialog.search
            statusColor: "#0288D1"
            onPicked: function(row) {
                SessionOpening.openSearchResult(dialog.search, row, false)
                dialog.close()
            }
        }
    }

    onOpened: view.field.forceActiveFocus()
    onClosed: Navigator.closeOverlay(overlayId)
}
