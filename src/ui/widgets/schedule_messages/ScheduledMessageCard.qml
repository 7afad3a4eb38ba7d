import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// One scheduled message in a list: who scheduled it and when, the text, the transfer target
// when there is one, the customer in the list of all messages, and its two actions.
Rectangle {
    id: card

    property scheduleMessage record
    property bool showCostumer: true
    signal editRequested()
    signal deleteRequested()

    readonly property string authorName: card.record.userOperator !== undefined ? card.record.userOperator.name : "Desconhecido"
    readonly property bool transfers: card.record.transferredOperatorId !== undefined
    readonly property string targetName: card.record.transferredOperator !== undefined ? card.record.transferredOperator.name : "Desconhecido"

    objectName: "scheduledCard"
    implicitHeight: row.implicitHeight + 24
    radius: 10
    color: "#F9FAFB"
    border.color: "#E5E7EB"
    Accessible.role: Accessible.ListItem
    Accessible.name: card.record.message

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            // Texts from the server stay plain: the bold parts are labels of their own.
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Label { textFormat: Text.PlainText; text: "Agendada por: "; color: Theme.text }
                Label {
                    objectName: "scheduledBy"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.authorName + " - " + Shell.formatDateTime(card.record.scheduledAt)
                    font.bold: true
                    color: Theme.text
                    elide: Text.ElideRight
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.alignment: Qt.AlignTop
                    textFormat: Text.PlainText
                    text: "Mensagem: "
                    font.bold: true
                    color: Theme.text
                }
                Label {
                    objectName: "scheduledText"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.record.message
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    color: Theme.text
                }
            }
            Rectangle {
                objectName: "transferLabel"
                visible: card.transfers
                radius: 6
                color: "#DEF7EC"
                implicitWidth: transferRow.implicitWidth + 12
                implicitHeight: transferRow.implicitHeight + 6
                RowLayout {
                    id: transferRow
                    anchors.centerIn: parent
                    spacing: 4
                    Icon { name: "done"; color: Theme.success; size: 14 }
                    Label {
                        objectName: "transferText"
                        textFormat: Text.PlainText
                        text: "Transferir para: " + card.targetName
                        color: Theme.success
                        font.pixelSize: 12
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                visible: card.showCostumer
                spacing: 0
                Label { textFormat: Text.PlainText; text: "Cliente: "; font.bold: true; color: Theme.text }
                Label {
                    objectName: "scheduledCostumer"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.record.costumerName
                    color: Theme.text
                    elide: Text.ElideRight
                }
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
            FilledButton {
                objectName: "editScheduled"
                Layout.preferredWidth: 120
                text: "Editar"
                iconName: "pencil"
                fill: Theme.navy
                onClicked: card.editRequested()
            }
            FilledButton {
                objectName: "deleteScheduled"
                Layout.preferredWidth: 120
                text: "Excluir"
                iconName: "bin"
                fill: Theme.danger
                onClicked: card.deleteRequested()
            }
        }
    }
}
