import QtQuick

// The emoji panel's own vector icons (category tabs, its buttons, the two buttons that open
// it), drawn in one colour as plain SVG like Icon, so every scene-graph backend shows them.
Item {
    id: icon

    property string name
    property color color: "#1E1B4B"
    property int size: 24

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        sourceSize: Qt.size(icon.size * 2, icon.size * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        source: icon.body === "" ? "" : "data:image/svg+xml;utf8," + encodeURIComponent(
            '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="' + icon.hex(icon.color) + '" stroke="none">' + icon.body + '</svg>')
    }

    function hex(c) {
        const h = function(v) { return ("0" + Math.round(v * 255).toString(16)).slice(-2) }
        return "#" + h(c.r) + h(c.g) + h(c.b)
    }

    readonly property string stroked: 'fill="none" stroke="' + hex(color) + '" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"'
    readonly property string face: '<circle cx="12" cy="12" r="9" ' + stroked + '/><circle cx="9" cy="10" r="1.4"/><circle cx="15" cy="10" r="1.4"/><path d="M8 14.2c1 1.6 2.4 2.4 4 2.4s3-.8 4-2.4" ' + stroked + '/>'
    readonly property string body: {
        switch (name) {
        case "recent": return '<circle cx="12" cy="12" r="9" ' + stroked + '/><path d="M12 7v5l3.5 2" ' + stroked + '/>'
        case "smileys":
        case "smiley": return face
        case "people": return '<path d="M12 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0 2c-2.67 0-8 1.34-8 4v2h16v-2c0-2.66-5.33-4-8-4z"/>'
        case "animals": return '<circle cx="5" cy="10" r="2.2"/><circle cx="9" cy="5.5" r="2.2"/><circle cx="15" cy="5.5" r="2.2"/><circle cx="19" cy="10" r="2.2"/><path d="M12 11c-3 0-6.5 4-6.5 7 0 1.9 1.6 3 3.2 3 1.4 0 2.2-.8 3.3-.8s1.9.8 3.3.8c1.6 0 3.2-1.1 3.2-3 0-3-3.5-7-6.5-7z"/>'
        case "food": return '<path d="M11 9H9V2H7v7H5V2H3v7c0 2.12 1.66 3.84 3.75 3.97V22h2.5v-9.03C11.34 12.84 13 11.12 13 9V2h-2v7zm5-3v8h2.5v8H21V2c-2.76 0-5 2.24-5 4z"/>'
        case "travel": return '<path d="M18.92 6.01C18.72 5.42 18.16 5 17.5 5h-11c-.66 0-1.21.42-1.42 1.01L3 12v8c0 .55.45 1 1 1h1c.55 0 1-.45 1-1v-1h12v1c0 .55.45 1 1 1h1c.55 0 1-.45 1-1v-8l-2.08-5.99zM6.5 16c-.83 0-1.5-.67-1.5-1.5S5.67 13 6.5 13s1.5.67 1.5 1.5S7.33 16 6.5 16zm11 0c-.83 0-1.5-.67-1.5-1.5s.67-1.5 1.5-1.5 1.5.67 1.5 1.5-.67 1.5-1.5 1.5zM5 11l1.5-4.5h11L19 11H5z"/>'
        case "activities": return '<circle cx="12" cy="12" r="9" ' + stroked + '/><path d="M5.6 5.8c3.2 3.4 3.2 9 0 12.4M18.4 5.8c-3.2 3.4-3.2 9 0 12.4" ' + stroked + '/>'
        case "objects": return '<path d="M9 21c0 .55.45 1 1 1h4c.55 0 1-.45 1-1v-1H9v1zm3-19C8.14 2 5 5.14 5 9c0 2.38 1.19 4.47 3 5.74V17c0 .55.45 1 1 1h6c.55 0 1-.45 1-1v-2.26c1.81-1.27 3-3.36 3-5.74 0-3.86-3.14-7-7-7z"/>'
        case "symbols": return '<path d="M10 3L8 21M16 3l-2 18M4.5 8.5h16M3.5 15.5h16" ' + stroked + '/>'
        case "flags": return '<path d="M14.4 6L14 4H5v17h2v-7h5.6l.4 2h7V6z"/>'
        case "search": return '<path d="M15.5 14h-.79l-.28-.27A6.47 6.47 0 0 0 16 9.5 6.5 6.5 0 1 0 9.5 16c1.61 0 3.09-.59 4.23-1.57l.27.28v.79l5 4.99L20.49 19l-4.99-5zm-6 0C7.01 14 5 11.99 5 9.5S7.01 5 9.5 5 14 7.01 14 9.5 11.99 14 9.5 14z"/>'
        case "backspace": return '<path d="M22 3H7c-.69 0-1.23.35-1.59.88L0 12l5.41 8.11c.36.53.9.89 1.59.89h15c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2zm-3 12.59L17.59 17 14 13.41 10.41 17 9 15.59 12.59 12 9 8.41 10.41 7 14 10.59 17.59 7 19 8.41 15.41 12 19 15.59z"/>'
        case "addReaction": return '<circle cx="10.5" cy="13.5" r="8" ' + stroked + '/><circle cx="7.8" cy="11.5" r="1.3"/><circle cx="13.2" cy="11.5" r="1.3"/><path d="M7 15.5c.9 1.4 2.1 2.1 3.5 2.1s2.6-.7 3.5-2.1" ' + stroked + '/><path d="M19.5 1.5v6M16.5 4.5h6" ' + stroked + '/>'
        case "close": return '<path d="M6 6l12 12M18 6L6 18" ' + stroked + '/>'
        case "corner": return '<path d="M24 10v14H10z"/>'
        default: return ""
        }
    }
}
