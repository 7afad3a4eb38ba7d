import QtQuick

// Scrolls a list so the control that takes the keyboard focus inside it is on screen: Tab
// walks into rows the list made beyond its edges, and a focus ring out of sight is no ring.
QtObject {
    id: reveal

    required property Flickable view
    property real margin: 8

    readonly property Item focused: view && view.Window.window ? view.Window.window.activeFocusItem : null

    onFocusedChanged: {
        const item = reveal.focused
        if (!item || !reveal.view || reveal.view.height <= 0)
            return
        let inside = false
        for (let p = item.parent; p; p = p.parent) {
            if (p === reveal.view.contentItem) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const top = item.mapToItem(reveal.view, 0, 0).y
        const bottom = top + item.height
        if (top < 0)
            reveal.view.contentY += top - reveal.margin
        else if (bottom > reveal.view.height)
            reveal.view.contentY += Math.min(top, bottom - reveal.view.height + reveal.margin)
    }
}
