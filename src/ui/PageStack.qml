import QtQuick

// The window's pages, mirrored from the navigator: each push makes a page from its component
// on top, only the top one shows and holds the focus. Plain Qt Quick (pages come and go at
// once, with no transition), so the first screen does not load Qt Quick Controls for it.
FocusScope {
    id: stack

    readonly property int depth: pages.length
    readonly property Item currentItem: pages.length > 0 ? pages[pages.length - 1] : null
    property var pages: []

    function push(component, properties) {
        // Made at the stack's size: a page that lays itself out by its width must not start narrow.
        const page = component.createObject(stack, Object.assign({ "width": stack.width, "height": stack.height }, properties))
        if (!page) {
            console.warn(component.errorString())
            return null
        }
        page.width = Qt.binding(function() { return stack.width })
        page.height = Qt.binding(function() { return stack.height })
        if (currentItem)
            currentItem.visible = false
        pages = pages.concat([page])
        page.focus = true
        return page
    }

    function pop() {
        if (pages.length === 0)
            return null
        const page = pages[pages.length - 1]
        pages = pages.slice(0, pages.length - 1)
        // Out of sight and out of reach at once: its deletion waits for the event loop, and
        // until then it would still take the clicks meant for the page beneath.
        page.visible = false
        page.enabled = false
        page.destroy()
        if (currentItem) {
            currentItem.visible = true
            currentItem.focus = true
        }
        return page
    }

    function clear() {
        const gone = pages
        pages = []
        for (let i = 0; i < gone.length; ++i) {
            gone[i].visible = false
            gone[i].enabled = false
            gone[i].destroy()
        }
    }
}
