import QtQuick
import QtTest
import Zarvi.Ui

// Keyboard focus is always visible: walking the window with Tab, every control that takes the
// focus looks different from how it looked a moment before, without it.
Item {
    id: root

    JourneyCase {
        name: "FocusJourneys"

        // Whether anything inside the item's rectangle changed between the two pictures (a
        // grid of every third pixel: a focus ring or a changed background shows on it).
        function changedWithin(before, after, item) {
            const p = item.mapToItem(null, 0, 0)
            const x0 = Math.max(0, Math.floor(p.x) - 2), y0 = Math.max(0, Math.floor(p.y) - 2)
            const x1 = Math.min(after.width - 1, Math.ceil(p.x + item.width) + 2)
            const y1 = Math.min(after.height - 1, Math.ceil(p.y + item.height) + 2)
            for (let y = y0; y <= y1; y += 3)
                for (let x = x0; x <= x1; x += 3)
                    if (String(before.pixel(x, y)) !== String(after.pixel(x, y)))
                        return true
            // Thin rings: the rectangle's own edges, every pixel.
            for (let x = x0; x <= x1; ++x)
                for (const y of [y0, y0 + 1, y0 + 2, y1 - 2, y1 - 1, y1])
                    if (String(before.pixel(x, y)) !== String(after.pixel(x, y)))
                        return true
            for (let y = y0; y <= y1; ++y)
                for (const x of [x0, x0 + 1, x0 + 2, x1 - 2, x1 - 1, x1])
                    if (String(before.pixel(x, y)) !== String(after.pixel(x, y)))
                        return true
            return false
        }

        function describe(item) {
            return String(item) + " '" + (item.objectName || "") + "' " + (item.Accessible ? item.Accessible.name : "")
        }

        function walk(steps) {
            let unseen = []
            let visited = []
            for (let i = 0; i < steps; ++i) {
                wait(50)
                const before = grabImage(window.contentItem)
                keyClick(Qt.Key_Tab)
                wait(350) // transitions of the focus ring
                const item = window.activeFocusItem
                if (!item || item === window.contentItem)
                    continue
                if (visited.indexOf(item) >= 0)
                    break // round the whole window
                visited.push(item)
                const after = grabImage(window.contentItem)
                if (!changedWithin(before, after, item))
                    unseen.push(describe(item))
            }
            verify(visited.length > 5, "Tab reaches the controls: " + visited.length)
            compare(unseen, [], "controls whose focus does not show")
        }

        function test_theFocusShowsOnEveryControl_data() {
            return [ { tag: "wide", width: 1280 }, { tag: "narrow", width: 700 } ]
        }

        function test_theFocusShowsOnEveryControl(data) {
            openWindow(data.width)
            logIn("operador@zarvi.dev")
            openTab("activeTab")
            tap(row("Maria Oliveira"))
            conversationOf("Maria Oliveira")
            settled()
            walk(60)
        }
    }
}
