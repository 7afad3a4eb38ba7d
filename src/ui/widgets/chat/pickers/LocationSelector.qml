pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarvi.Ui

// Sends one of the company's saved places to the session the sheet was opened for. The list
// is fetched once per opening: a send does not fetch it again, so a failed fetch cannot take
// the list away while the send runs.
BottomSheet {
    id: sheet

    property double sessionId: 0
    property double selectedId: 0
    property bool sending: false
    // The fetch this sheet waits for, and its outcome.
    property int ticket: -1
    property bool loading: true
    property string error: ""
    property var locations: []

    objectName: "locationSelector"
    busy: sending

    Component.onCompleted: sheet.ticket = Chat.loadLocations()

    Connections {
        target: Chat
        function onLocationsLoaded(ticket, locations, error) {
            if (ticket !== sheet.ticket)
                return
            sheet.locations = locations
            sheet.error = error
            sheet.loading = false
        }
        function onLocationSendFinished(error) {
            if (!sheet.sending)
                return
            sheet.sending = false
            // A failed card stays in the conversation as a failed bubble, with its retry.
            if (error !== "")
                Shell.showMessageBar("Erro ao enviar localização: " + error, Theme.danger)
            sheet.close()
        }
    }

    function send() {
        if (sheet.selectedId === 0 || sheet.sending)
            return
        sheet.sending = true
        Chat.startSendLocation(sheet.sessionId, sheet.selectedId)
    }

    contentItem: ColumnLayout {
        spacing: 12
        LoadingIndicator {
            Layout.fillWidth: true
            Layout.preferredHeight: 160
            color: "transparent"
            visible: sheet.loading
        }
        Label {
            objectName: "locationsState"
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            visible: !sheet.loading && (sheet.error !== "" || sheet.locations.length === 0)
            textFormat: Text.PlainText
            text: sheet.error !== "" ? "Erro ao carregar as localizações: " + sheet.error
                                     : "Nenhuma localização disponível."
            color: sheet.error !== "" ? Theme.danger : Theme.muted
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Label {
            visible: list.visible
            textFormat: Text.PlainText
            text: "Selecione uma localização"
            font.pixelSize: 16
            font.bold: true
            color: Theme.text
        }
        ListView {
            id: list
            objectName: "locationList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 360)
            visible: !sheet.loading && sheet.error === "" && sheet.locations.length > 0
            clip: true
            model: sheet.locations
            ScrollBar.vertical: ScrollBar {}
            delegate: PickerRow {
                required property location modelData
                objectName: "locationRow"
                iconName: "location"
                iconColor: Theme.danger
                title: modelData.name
                subtitle: "Endereço: " + modelData.message
                subtitleLines: 2
                selected: sheet.selectedId === modelData.id
                enabled: !sheet.sending
                onClicked: sheet.selectedId = modelData.id
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: list.visible
            spacing: 12
            FilledButton {
                objectName: "cancelLocation"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Cancelar"
                fill: Theme.danger
                enabled: !sheet.sending
                onClicked: sheet.close()
            }
            FilledButton {
                objectName: "sendLocation"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: "Enviar Localização"
                fill: Theme.success
                enabled: sheet.selectedId !== 0 && !sheet.sending
                onClicked: sheet.send()
            }
        }
    }
}
