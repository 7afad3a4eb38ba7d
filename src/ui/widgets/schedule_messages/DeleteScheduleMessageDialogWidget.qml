import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Asks before a scheduled message is deleted. A refused deletion says so and keeps the alert
// (and the record in the list).
Dialog {
    id: alert

    property int overlayId: -1
    property scheduleMessage record
    property bool started: false

    objectName: "deleteScheduledDialog"
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    padding: 20
    closePolicy: Schedule.isDeleting ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Accessible.role: Accessible.AlertMessage
    Accessible.name: "Você tem Certeza?"

    background: Rectangle { radius: 12; color: "white" }
    onClosed: Navigator.closeOverlay(alert.overlayId)
    readonly property bool deleting: alert.started && Schedule.isDeleting
    onDeletingChanged: Navigator.setOverlayDismissable(alert.overlayId, !alert.deleting)

    Connections {
        target: Schedule
        function onDeleteFinished(succeeded, message) {
            if (!alert.started)
                return
            alert.started = false
            Shell.showMessageBar(message, succeeded ? Theme.success : Theme.danger)
        }
    }

    contentItem: ColumnLayout {
        spacing: 16
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: "Você tem Certeza?"
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 18
            font.bold: true
            color: Theme.text
        }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: "Você deseja realmente excluir esta mensagem agendada?"
            wrapMode: Text.Wrap
            color: Theme.text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            FilledButton {
                objectName: "deleteNo"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Não"
                fill: Theme.danger
                enabled: !Schedule.isDeleting
                onClicked: alert.close()
            }
            FilledButton {
                objectName: "deleteYes"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Sim"
                fill: Theme.success
                enabled: !Schedule.isDeleting
                onClicked: {
                    alert.started = true
                    Schedule.startDelete(alert.record.id, alert.overlayId)
                }
            }
        }
    }
}
