pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Hands the session to another operator. The company's operators are fetched at each opening
// (the previous list shows if the fetch fails); any operator, available or not, can be picked.
// "Transferir Atendimento" is pressed once; the success bar shows when the server has
// confirmed (the controller then closes this dialog), a refusal shows a red bar and leaves
// the dialog open.
Dialog {
    id: dialog

    property int overlayId: -1
    property Session session
    // Taken at opening: the record may be replaced (a reload) while the dialog is open.
    property double sessionId: 0
    // The picked operator's id; -1 until a row is tapped.
    property double selectedOperatorId: -1
    property bool started: false

    objectName: "transferChatDialog"
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(500, parent ? parent.width - 32 : 500)
    padding: 16
    closePolicy: Chat.isActing ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Component.onCompleted: {
        sessionId = session ? session.id : 0
        Chat.loadOperators()
    }

    background: Rectangle { radius: 16; color: Theme.page }

    header: ColumnLayout {
        spacing: 0
        Label {
            objectName: "transferTitle"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: "Transferir Atendimento"
            horizontalAlignment: Text.AlignHCenter
            topPadding: 20
            bottomPadding: 12
            font.pixelSize: 22
            font.bold: true
            color: Theme.text
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: "#D1D5DB" }
    }

    contentItem: Item {
        implicitHeight: 260

        LoadingIndicator {
            anchors.fill: parent
            visible: Chat.isLoadingOperators
        }

        Label {
            objectName: "noOperators"
            anchors.centerIn: parent
            visible: !Chat.isLoadingOperators && Chat.operators.count === 0
            textFormat: Text.PlainText
            text: "Nenhum operador disponível."
            color: Theme.muted
        }

        ListView {
            id: operatorList
            objectName: "operatorList"
            anchors.fill: parent
            visible: !Chat.isLoadingOperators && Chat.operators.count > 0
            clip: true
            spacing: 8
            model: Chat.operators
            delegate: Rectangle {
                id: row
                required property operator modelData
                readonly property bool selected: dialog.selectedOperatorId === modelData.id
                objectName: "operatorRow"
                width: ListView.view.width
                height: 64
                radius: 8
                color: selected ? "#DCFCE7" : "#F9FAFB"
                Accessible.role: Accessible.Button
                Accessible.name: modelData.name
                Accessible.onPressAction: dialog.selectedOperatorId = row.modelData.id

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 12
                    ChatAvatar {
                        url: Links.avatarUrl(row.modelData.profilePhotoUrl)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "operatorName"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: row.modelData.name
                            elide: Text.ElideRight
                            font.bold: true
                            color: Theme.text
                        }
                        Label {
                            objectName: "operatorAvailability"
                            textFormat: Text.PlainText
                            text: row.modelData.isOnline ? "Disponível" : "Indisponível"
                            color: row.modelData.isOnline ? Theme.success : Theme.danger
                            font.pixelSize: 12
                        }
                    }
                }

                TapHandler { onTapped: dialog.selectedOperatorId = row.modelData.id }
            }
        }
    }

    footer: RowLayout {
        spacing: 16
        FilledButton {
            objectName: "cancelButton"
            Layout.leftMargin: 16
            Layout.bottomMargin: 16
            text: "Cancelar"
            fill: Theme.danger
            enabled: !Chat.isActing
            onClicked: dialog.close()
        }
        Item { Layout.fillWidth: true }
        FilledButton {
            objectName: "transferButton"
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            text: "Transferir Atendimento"
            fill: Theme.success
            enabled: dialog.selectedOperatorId !== -1 && !Chat.isActing && dialog.sessionId !== 0
            onClicked: {
                dialog.started = true
                Chat.startTransfer(dialog.sessionId, dialog.selectedOperatorId, dialog.overlayId)
            }
        }
    }

    Connections {
        target: Chat
        function onSessionActionFinished(sessionId, succeeded, message, durationMs) {
            if (!dialog.started)
                return
            dialog.started = false
            if (succeeded)
                Shell.showMessageBar(message, Theme.success, durationMs)
            else
                Shell.showMessageBar(message, Theme.danger, 0, "Erro")
        }
    }

    onClosed: Navigator.closeOverlay(overlayId)
}
