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
}
