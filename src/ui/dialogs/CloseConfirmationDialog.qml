import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// "Você deseja fechar a janela?": while the logout of "Sim" runs, a progress indicator shows
// and both buttons are disabled.
Dialog {
    id: dialog

    property int overlayId: -1
    readonly property bool closing: Account.isClosing

    objectName: "closeConfirmationDialog"
    title: "Você deseja fechar a janela?"
    modal: true
    anchors.centerIn: parent
    closePolicy: closing ? Popup.NoAutoClose : Popup.CloseOnEscape
    Accessible.name: title
    // The window's Escape goes through the navigator: not while the logout runs.
    onClosingChanged: Navigator.setOverlayDismissable(overlayId, !closing)
    Component.onCompleted: Navigator.setOverlayDismissable(overlayId, !closing)

    // Drawn here: Material's dialog background needs a shader the software renderer lacks.
    background: Rectangle { radius: 8; color: "white"; border.color: "#E5E7EB" }

    contentItem: Item {
        implicitWidth: 320
        implicitHeight: dialog.closing ? 56 : 0
        BusyIndicator {
            objectName: "closingIndicator"
            anchors.centerIn: parent
            running: dialog.closing
            visible: running
        }
    }

    footer: DialogButtonBox {
        TextButton {
            objectName: "noButton"
            text: "Não"
            textColor: Theme.danger
            enabled: !dialog.closing
            onClicked: dialog.close()
        }
        TextButton {
            objectName: "yesButton"
            text: "Sim"
            textColor: Theme.success
            enabled: !dialog.closing
            onClicked: Account.confirmClose()
        }
    }

    onClosed: Navigator.closeOverlay(overlayId)
}
