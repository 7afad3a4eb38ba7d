import QtQuick
import QtTest
import Zarvi.Ui

// What every journey shares: the application window (Main.qml with the real controllers)
// against the sandbox, started from nothing, and the operator's hands: typing, clicking what
// the screen shows, finding it by its text.
TestCase {
    id: journey

    when: windowShown

    property var window: null

    SignalSpy { id: desktopNotices; target: Notifications; signalName: "notificationRequested" }
    SignalSpy { id: bars; target: Shell; signalName: "messageBarRequested" }
    property alias notices: desktopNotices
    property alias messageBars: bars

    function init() {
        verify(Sandbox.reset())
        Sandbox.forgetOperator()
        Navigator.clearAndOpen("/login")
        desktopNotices.clear()
        bars.clear()
    }

    function cleanup() {
        if (window) {
            window.allowClose = true
            window.destroy()
            window = null
            wait(0) // gone before the next window hears the controllers
        }
        Sandbox.forgetOperator()
        Navigator.clearAndOpen("/login")
    }

    // The window as the client opens it: on the login page (no stored token).
    function openWindow(width) {
        const component = Qt.createComponent("qrc:/Zarvi/Ui/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null, { "width": width, "height": 800 })
        verify(window !== null)
        window.requestActivate()
        tryVerify(function() { return window.active }, 10000, "the window takes the keyboard")
        return window
    }

    function page() { return findChild(window.contentItem, "pageStack").currentItem }

    function type(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    // Types the e-mail and the password into the login card and presses Enter; waits for the
    // operator's panel.
    function logIn(email) {
        const accountLoads = requestsTo("/app/start-conversation/can-start").length
        tryVerify(function() { return page() && page().objectName === "loginPage" }, 10000)
        mouseClick(findChild(page(), "emailField"))
        type(email)
        keyClick(Qt.Key_Return) // on to the password
        type("zarvi-demo")
        keyClick(Qt.Key_Return)
        tryVerify(function() { return page() && page().objectName === "dashboardPage" }, 10000, "the panel opens")
        tryVerify(function() { return ActiveSessions.sessionsLoaded }, 10000)
        // The login loads the account, and the main page loads it again; the panel gives way to
        // its loading indicator meanwhile, so the operator starts once both are in.
        tryVerify(function() {
            return requestsTo("/app/start-conversation/can-start").length >= accountLoads + 2 && !Account.isLoading
        }, 10000, "the account loaded")
    }

    // Every visible item under root (a window's content and its dialogs) that satisfies test;
    // hidden ones too with all.
    function itemsWhere(root, test, out, all) {
        out = out || []
        if (!root || (!all && root.visible === false))
            return out
        if (test(root))
            out.push(root)
        const kids = root.children || []
        for (let i = 0; i < kids.length; ++i)
            itemsWhere(kids[i], test, out, all)
        return out
    }

    function roots() {
        const list = [window.contentItem]
        for (const id in window.overlays)
            if (window.overlays[id] && window.overlays[id].contentItem)
                list.push(window.overlays[id].contentItem.parent || window.overlays[id].contentItem)
        return list
    }

    // The visible items whose text is exactly this (or contains it, when partial).
    function shown(text, partial) {
        let out = []
        const r = roots()
        for (let i = 0; i < r.length; ++i)
            out = out.concat(itemsWhere(r[i], function(item) {
                return typeof item.text === "string" && (partial ? item.text.indexOf(text) >= 0 : item.text === text)
                       && item.width > 0 && item.height > 0
            }))
        return out
    }

    function isShown(text, partial) { return shown(text, partial).length > 0 }

    function waitShown(text, partial, message) {
        let found = null
        tryVerify(function() {
            found = shown(text, partial)[0] || null
            return found !== null
        }, 10000, message || ("on screen: " + text))
        return found
    }

    function click(text, partial) { tap(waitShown(text, partial), text) }

    // The item (shown or not) or open dialog with that object name; dialogs first.
    function named(name) {
        for (const id in window.overlays)
            if (window.overlays[id] && window.overlays[id].objectName === name)
                return window.overlays[id]
        const r = roots()
        for (let i = r.length - 1; i >= 0; --i) {
            const found = itemsWhere(r[i], function(item) { return item.objectName === name }, [], true)
            const shownOnes = found.filter(function(item) { return item.visible })
            if (shownOnes.length > 0)
                return shownOnes[0]
            if (found.length > 0)
                return found[0]
        }
        return null
    }

    function waitNamed(name) {
        let found = null
        tryVerify(function() {
            found = named(name)
            return found !== null && found.visible
        }, 10000, "on screen: " + name)
        return found
    }

    // The row of a session in the visible list (active or waiting), by its customer's name,
    // scrolled into sight as the operator would, once the list stands still: a list that has
    // just changed (a sort after a message) lays out, or hands its rows to others, a moment later.
    function row(name) {
        const find = function() {
            let item = waitShown(name)
            while (item && item.objectName !== "activeSessionItem" && item.objectName !== "holdingSessionItem")
                item = item.parent
            verify(item !== null, "a row for " + name)
            let list = item.parent
            while (list && list.contentY === undefined)
                list = list.parent
            if (list) {
                const top = item.mapToItem(list, 0, 0).y
                if (top < 0 || top + item.height > list.height) { // scrolled, as the operator would
                    list.contentY = Math.max(list.originY, Math.min(list.contentY + top, list.originY + list.contentHeight - list.height))
                    wait(0)
                }
            }
            return item
        }
        let last = null
        let lastPlace = null
        let still = 0
        const until = Date.now() + 5000
        while (still < 3 && Date.now() < until) {
            try {
                const item = find()
                const place = item.mapToItem(null, 0, 0)
                still = item === last && place.x === lastPlace.x && place.y === lastPlace.y ? still + 1 : 0
                last = item
                lastPlace = place
            } catch (error) {
                still = 0 // a row handed back to the list while we looked: look again
                last = null
            }
            wait(20)
        }
        return find()
    }

    // Starts a reply to the message showing that text, through its options menu.
    function replyTo(text) {
        const list = waitNamed("chatMessageList")
        let item = null
        tryVerify(function() {
            item = itemsWhere(list, function(i) { return typeof i.text === "string" && i.text.indexOf(text) >= 0 })[0] || null
            return item !== null
        }, 10000, "a message showing " + text)
        while (item && item.objectName !== "chatMessageItem")
            item = item.parent
        verify(item !== null, "a message showing " + text)
        const button = itemsWhere(item, function(i) { return i.objectName === "messageOptionsMenu" })[0]
        verify(button !== undefined, "its options")
        // In sight: a message that just arrived is scrolled to a moment later.
        tryVerify(function() {
            const y = button.mapToItem(list, 0, 0).y
            return y >= 0 && y + button.height <= list.height
        }, 10000, "the message in sight")
        tap(button, "the message's options")
        tap(waitNamed("option_reply"), "Responder")
        tryVerify(function() { return named("replySlot") !== null && named("replySlot").visible }, 10000, "the reply slot")
        settled()
    }

    // Opens a tab of the panel ("waitingTab", "activeTab"). While the account reloads, the
    // panel gives way to its loading indicator (the main page reloads it when it is made), and
    // a click in that moment is lost: the operator clicks again.
    function openTab(name) {
        const index = name === "waitingTab" ? 0 : 1
        waitFor(function() {
            if (Account.selectedTab === index && !Account.isLoading)
                return true
            const tab = named(name)
            if (tab && tab.visible && !Account.isLoading)
                mouseClick(tab)
            return false
        }, "the tab " + name)
    }

    function requestsTo(path) {
        return Sandbox.requests().filter(function(r) { return r.path === path })
    }

    // Waits for a condition; a failure says what the screen holds.
    function waitFor(condition, what, timeout, details) {
        const until = Date.now() + (timeout || 10000)
        while (!condition() && Date.now() < until)
            wait(20)
        if (!condition()) {
            const header = named("headerName")
            fail(what + (details ? " (" + details() + ")" : "") + " (page " + (page() ? page().objectName : "none") + ", header "
                 + (header ? JSON.stringify(header.text) + (header.visible ? "" : " hidden") : "none")
                 + ", open session " + (Chat.session ? Chat.session.id : "none")
                 + ", loading " + Chat.isLoading + ", error " + JSON.stringify(Chat.loadError)
                 + ", route " + Navigator.currentRoute + ", overlays " + Navigator.overlayCount + ")")
        }
    }

    // Clicks an item the test found; a missing one fails with what was looked for.
    function tap(item, what) {
        verify(item !== null && item !== undefined, "nothing to click" + (what ? ": " + what : ""))
        mouseClick(steady(item))
    }

    // The conversation on screen shows this customer, loaded.
    function conversationOf(name) {
        waitFor(function() {
            const header = named("headerName")
            return header !== null && header.visible && header.text === name && !Chat.isLoading
        }, "the conversation of " + name)
        return named("chatMessageList")
    }

    // Waits until no dialog or menu stands over the window, closing ones included: a modal
    // dialog's fading layer still takes the clicks that an operator would wait to make.
    function settled() {
        mouseMove(window.contentItem, 2, 2) // off the buttons: their tooltips go
        const overlay = function() {
            const kids = window.contentItem.children
            for (let i = 0; i < kids.length; ++i)
                if (String(kids[i]).indexOf("QQuickOverlay") === 0)
                    return kids[i]
            return null
        }
        waitFor(function() { return !overlay() || !overlay().visible }, "no dialog over the window", 10000, function() {
            const kids = overlay().children
            let out = []
            for (let i = 0; i < kids.length; ++i)
                if (kids[i].visible)
                    out.push(String(kids[i]) + " " + kids[i].width + "x" + kids[i].height + " showing "
                             + JSON.stringify(itemsWhere(kids[i], function(t) { return typeof t.text === "string" }, [], true)
                                              .map(function(t) { return t.text })))
            return "over it: " + out.join(", ")
        })
    }

    // Waits until the item stands still: a list that has just changed lays its rows out again
    // a moment later, and a click aimed before that lands on another row.
    function steady(item) {
        if (typeof item.mapToItem !== "function")
            return item // a window or dialog: nothing lays it out
        let last = null
        let still = 0
        const until = Date.now() + 3000
        while (still < 3 && Date.now() < until) {
            let p = null
            try {
                p = item.mapToItem(null, 0, 0)
            } catch (error) {
                fail("what was to be clicked has left the screen: " + String(item) + ": " + error)
            }
            still = last !== null && p.x === last.x && p.y === last.y ? still + 1 : 0
            last = p
            wait(20)
        }
        return item
    }

    function resize(width) {
        window.width = width
        tryCompare(findChild(window.contentItem, "pageStack"), "width", width)
        wait(0)
    }
}
