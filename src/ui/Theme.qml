pragma Singleton
import QtQuick

// The desk's colours, in one place.
QtObject {
    // Texts of plain Qt Quick items that stand in for Material controls: the family the
    // Material style picks (Roboto, else a family named Noto, else the default font).
    readonly property string fontFamily: {
        const installed = Qt.fontFamilies()
        return installed.indexOf("Roboto") >= 0 ? "Roboto"
             : installed.indexOf("Noto") >= 0 ? "Noto" : Qt.application.font.family
    }
    readonly property color fieldText: "#DD000000" // the Material light theme's text
    readonly property color success: "#057A55"
    readonly property color danger: "#E02424"
    readonly property color dangerLight: "#FDE8E8"
    readonly property color indigo: "#3F51B5"
    readonly property color fieldOutline: "#1F000000"
    readonly property color hint: "#61000000"
    readonly property color page: "#F3F4F6"
    readonly property color card: "#FFFFFF"
    readonly property color text: "#111827"
    readonly property color muted: "#6B7280"
    // The sessions panel.
    readonly property color navy: "#1E1B4B"
    readonly property color textOnNavy: "#F3F4F6"
    readonly property color badge: "#E53935"
    readonly property color newMessages: "#BFD8BC"
    readonly property color newMessagesBorder: "#4CAF50"
    readonly property color rowLine: "#A6A6A6"
    readonly property color deleted: "#9E9E9E"
    readonly property color selectedRow: "#EEF2FF"
}
