import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The application window itself: the navigator's routes become pages of its stack. A row
// opens the conversation beside the panel on wide windows and as the "/chat" page on narrow
// ones; the page's step back closes it, and a window that grows wide hands it to the pane.
Item {
    id: root

    TestCase {
        name: "MainWindow"
        when: windowShown

        property var window: null

        function init() {
            verify(Sandbox.reset())
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Chat.resetChat()
            Navigator.clearAndOpen("/")
        }

        function cleanup() {
            if (window) {
                window.allowClose = true
                window.destroy()
                window = null
                // Gone before the next window is made: a window only queued for deletion still
                // hears the application's notifications, and the engine crashes rebinding its
                // Connections to the controllers the next window makes.
                wait(0)
            }
            Chat.resetChat()
            Navigator.clearAndOpen("/login")
        }

        function openWindow(width) {
            const component = Qt.createComponent("qrc:/Zarvi/Ui/Main.qml")
            compare(component.status, Component.Ready, component.errorString())
            window = component.createObject(null, { "width": width, "height": 800 })
            verify(window !== null)
            tryVerify(function() { return ActiveSessions.sessionsLoaded }, 5000)
            return findChild(window.contentItem, "pageStack")
        }

        function maria() {
            for (let i = 0; i < ActiveSessions.sessions.count; ++i)
                if (ActiveSessions.sessions.get(i).costumer.name === "Maria Oliveira")
                    return ActiveSessions.sessions.get(i)
            return null
        }

        // The start-up page is made at the window's size, before the window first shows.
        function test_theFirstPageIsMadeAtTheWindowsSize() {
            const component = Qt.createComponent("qrc:/Zarvi/Ui/Main.qml")
            window = component.createObject(null, { "width": 1280, "height": 800 })
            const stack = findChild(window.contentItem, "pageStack")
            compare(stack.currentItem.objectName, "dashboardPage")
            compare(stack.currentItem.width, 1280)
            compare(stack.currentItem.height, 800)
        }

        function test_narrowWindowOpensTheChatPage() {
            const stack = openWindow(700)
            compare(stack.currentItem.objectName, "dashboardPage")
            const session = maria()
            verify(session !== null)
            SessionOpening.openRow(session, false)
            tryCompare(stack, "depth", 2)
            compare(stack.currentItem.objectName, "chatPage")
            compare(Navigator.currentRoute, "/chat")
            tryVerify(function() { return Chat.chatLoaded && !Chat.isLoading }, 5000)
            const list = findChild(stack.currentItem, "chatMessageList")
            verify(list !== null)
            tryVerify(function() { return list.count > 0 })

            mouseClick(findChild(stack.currentItem, "backButton"))
            tryCompare(stack, "depth", 1)
            compare(stack.currentItem.objectName, "dashboardPage")
            compare(Navigator.currentRoute, "/")
            // closed: the controller holds the empty placeholder conversation again
            tryVerify(function() { return !Chat.hasSession || Chat.session.id === 0 })
        }

        function test_wideWindowKeepsTheConversationBesideThePanel() {
            const stack = openWindow(1280)
            SessionOpening.openRow(maria(), false)
            tryVerify(function() { return Chat.chatLoaded && !Chat.isLoading }, 5000)
            compare(stack.depth, 1)
            compare(Navigator.currentRoute, "/")
            verify(findChild(stack.currentItem, "chatMessageList") !== null)
        }

        // Closed at any point of the conversation's loading, its audio players included
        // (made a quarter of a second after their rows), the window goes cleanly.
        function test_closingWhileTheConversationLoads() {
            const delays = [0, 120, 260, 500, 700]
            for (let i = 0; i < delays.length; ++i) {
                const delay = delays[i]
                openWindow(i % 2 ? 700 : 1280) // the page and the pane in turn
                SessionOpening.openRow(maria(), false)
                tryVerify(function() { return Chat.chatLoaded && !Chat.isLoading }, 5000)
                const audio = findChild(window.contentItem, "audioMessage")
                verify(audio !== null)
                wait(delay)
                if (delay >= 500) // the later closes find the players made
                    verify(audio.player !== null, "player at " + delay + " ms")
                cleanup()
                init()
            }
        }

        function test_growingWideHandsThePageToThePane() {
            const stack = openWindow(700)
            const session = maria()
            const id = session.id
            SessionOpening.openRow(session, false)
            tryCompare(stack, "depth", 2)
            window.width = 1280
            tryCompare(stack, "depth", 1)
            compare(Navigator.currentRoute, "/")
            // the same conversation stays open, now beside the panel
            compare(Chat.hasSession, true)
            compare(Chat.session.id, id)
        }
    }
}
