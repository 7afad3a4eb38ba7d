pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// A list of scheduled messages: all of them, or one customer's (costumerToken set). Each
// opening loads its list; the cards open the matching form or the deletion alert.
Dialog {
    id: dialog

    property int overlayId: -1
    // One customer's list when set, with their name in the title.
    property string costumerToken: ""
    property string costumerName: ""
    readonly property bool forCostumer: costumerToken !== ""
    readonly property string formName: forCostumer ? "scheduleNewMessageForSession" : "scheduleNewMessage"

    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(800, parent ? parent.width - 32 : 800)
    height: Math.min(500, parent ? parent.height - 32 : 500)
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle { radius: 12; color: "white" }

    Component.onCompleted: {
        if (dialog.forCostumer)
            Schedule.loadScheduledFor(dialog.costumerToken)
        else
            Schedule.loadAllScheduled()
    }
    onClosed: Navigator.closeOverlay(dialog.overlayId)

    function openForm(record) {
        if (record === undefined) {
            Schedule.resetFields()
            Schedule.resetOperatorSelection()
            Schedule.isDataLoaded = false
            Navigator.openOverlay(Navigator.Dialog, dialog.formName, {})
        } else {
            Schedule.isDataLoaded = false
            Navigator.openOverlay(Navigator.Dialog, dialog.formName, { "record": record })
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            objectName: "scheduledTitle"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: dialog.forCostumer ? "Mensagens Agendadas para " + dialog.costumerName : "Mensagens Agendadas"
            font.pixelSize: 20
            font.bold: true
            color: Theme.text
            elide: Text.ElideRight
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            LoadingIndicator {
                anchors.fill: parent
                color: "transparent"
                visible: Schedule.isLoading
            }
            Label {
                objectName: "scheduledEmpty"
                anchors.fill: parent
                visible: !Schedule.isLoading && Schedule.scheduledMessages.count === 0
                textFormat: Text.PlainText
                text: "Nenhuma mensagem agendada."
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.muted
            }
            ListView {
                id: list
                objectName: "scheduledList"
                anchors.fill: parent
                visible: !Schedule.isLoading && Schedule.scheduledMessages.count > 0
                clip: true
                spacing: 8
                model: Schedule.scheduledMessages
                ScrollBar.vertical: ScrollBar {}
                delegate: ScheduledMessageCard {
                    required property scheduleMessage modelData
                    width: ListView.view.width
                    record: modelData
                    showCostumer: !dialog.forCostumer
                    onEditRequested: dialog.openForm(modelData)
                    onDeleteRequested: Navigator.openOverlay(Navigator.Dialog, "deleteScheduledMessage",
                                                             { "record": modelData })
                }
            }
        }
        FilledButton {
            objectName: "newScheduleButton"
            Layout.alignment: Qt.AlignRight
            text: "Agendar mensagem"
            iconName: "timer"
            fill: Theme.navy
            onClicked: dialog.openForm(undefined)
        }
    }
}
