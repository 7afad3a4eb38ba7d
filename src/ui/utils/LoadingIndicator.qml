import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarvi.Ui

// The progress display of every list and page: a light box filling its space with a spinner
// in the desk's dark indigo at its centre.
Rectangle {
    id: indicator
    objectName: "loadingIndicator"
    color: "#F3F4F6"
    implicitWidth: 48
    implicitHeight: 48
    Accessible.role: Accessible.Indicator
    Accessible.name: "Carregando"

    BusyIndicator {
        anchors.centerIn: parent
        width: Math.min(40, indicator.width, indicator.height)
        height: width
        running: indicator.visible
        Material.accent: Theme.navy
    }
}
