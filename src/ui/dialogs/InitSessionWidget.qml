import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// The take of a waiting session. "Iniciar" asks the server; the controller closes this dialog
// (through the navigator) once there is an answer, and leaves it open when there is none.
Dialog {
    id: dialog

    property int overlayId: -1
    property Session session

    objectName: "initSessionWidget"
    title: "Iniciar Atendimento"
    modal: true
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)

    background: Rectangle { radius: 8; color: "white"; border.color: "#E5E7EB" }

    contentItem: Label {
        objectName: "initSessionText"
        textFormat: Text.PlainText
        text: "Deseja iniciar o atendimento com " + (dialog.session && dialog.session.costumer ? dialog.session.costumer.name : "") + "?"
        wrapMode: Text.Wrap
        color: Theme.text
    }

    footer: DialogButtonBox {
        background: Item {}
        TextButton {
            objectName: "cancelButton"
            text: "Cancelar"
            textColor: Theme.danger
            onClicked: dialog.close()
        }
        TextButton {
            objectName: "startButton"
            text: "Iniciar"
            textColor: Theme.success
            // Pressed once: a second press would ask for a session that is already ours.
            enabled: !WaitingSessions.isTaking
            onClicked: WaitingSessions.startTake(dialog.session, dialog.overlayId)
        }
    }

    onClosed: Navigator.closeOverlay(overlayId)
}
