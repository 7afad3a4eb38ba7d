import QtQuick
import Zarvi.Ui

// A message's delivery status, 14 pixels: a clock ("0"), one tick ("1"), two grey ticks ("2",
// "3"), two blue ticks ("4"), a red error sign ("-1"); any other code takes no space.
Item {
    id: status

    property string code
    readonly property string iconName: {
        switch (code) {
        case "0": return "clock"
        case "1": return "done"
        case "2":
        case "3":
        case "4": return "doneAll"
        case "-1": return "error"
        default: return ""
        }
    }
    readonly property color iconColor: code === "4" ? "#2196F3" : (code === "-1" ? Theme.danger : "#9E9E9E")
    readonly property string description: {
        switch (code) {
        case "0": return "Pendente"
        case "1": return "Enviada"
        case "2":
        case "3": return "Entregue"
        case "4": return "Lida"
        case "-1": return "Erro no envio"
        default: return ""
        }
    }

    implicitWidth: iconName === "" ? 0 : 14
    implicitHeight: iconName === "" ? 0 : 14
    visible: iconName !== ""
    Accessible.role: Accessible.Graphic
    Accessible.name: description

    Icon {
        anchors.fill: parent
        size: 14
        name: status.iconName
        color: status.iconColor
        cutColor: "white"
    }
}
