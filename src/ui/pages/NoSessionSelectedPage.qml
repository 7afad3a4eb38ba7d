import QtQuick
import QtQuick.Controls
import Zarvi.Ui

Page {
    property var routeArguments: ({})
    objectName: "noSessionPage"

    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: "Selecione um atendimento ao lado."
        color: Theme.muted
    }
}
