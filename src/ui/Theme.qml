pragma Singleton
import QtQuick

// The desk's colours, in one place.
QtObject {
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
