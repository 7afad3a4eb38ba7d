import QtQuick
import QtQuick.Controls
import Zarvi.Ui

// What stands in for the composer while the open session still waits in a queue: its one
// control takes the session, through the take dialog. Once taken the session is "active" and
// the conversation screen, which follows that status, shows the composer instead.
Rectangle {
    id: bar

    property Session session

    objectName: "initBarWidget"
    color: Theme.page
    implicitHeight: button.implicitHeight + 32

    FilledButton {
        id: button
        objectName: "initButton"
        anchors.centerIn: parent
        leftPadding: 32
        rightPadding: 32
        text: "Iniciar Atendimento"
        fill: Theme.navy
        enabled: bar.session !== null
        onClicked: Navigator.openOverlay(Navigator.Dialog, "initSession", { "session": bar.session })
    }
}
