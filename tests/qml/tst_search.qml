import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The session search against the sandbox's desk: the dialog of the wide layout, the page of the
// narrow one and the panel's button that opens them.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: modalComponent
        SearchModalDesktop {}
    }

    Component {
        id: pageComponent
        SearchPage { width: root.width; height: root.height }
    }

    Component {
        id: panelComponent
        SessionsTabs { width: 350; height: root.height }
    }

    Component {
        id: spyComponent
        SignalSpy { signalName: "searched" }
    }

    SignalSpy { id: openedOverlays; target: Navigator; signalName: "overlayOpened" }

    // The window's step back on Escape and its closing of overlays, as the main window has them.
    property var shownDialog: null
    Shortcut {
        sequences: [StandardKey.Cancel]
        context: Qt.ApplicationShortcut
        onActivated: Navigator.back()
    }
    Connections {
        target: Navigator
        function onOverlayClosed(id) {
            if (root.shownDialog && root.shownDialog.overlayId === id)
                root.shownDialog.close()
        }
    }

    TestCase {
        name: "SessionSearch"
        when: windowShown

        property int savedTab: 0
        // Unseen counters a test raised: the notifications outlive the test.
        property var raisedActive: []
        property var raisedHolding: []

        function initTestCase() {
            savedTab = Account.selectedTab
        }

        function init() {
            verify(Sandbox.reset())
            Chat.desktopLayout = true
            Chat.resetChat()
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Account.startRefresh()
            ActiveSessions.loadActiveSessions(true)
            WaitingSessions.loadHoldingSessions(true)
            tryVerify(function() { return ActiveSessions.sessionsLoaded && !WaitingSessions.isLoading && !Account.isLoading }, 5000)
            Navigator.clearAndOpen("/")
            openedOverlays.clear()
        }

        function cleanup() {
            Navigator.closeAllOverlays()
            raisedActive.forEach(function(id) { Notifications.markSessionAsSeen(id) })
            raisedHolding.forEach(function(id) { Notifications.markHoldingSessionAsSeen(id) })
            raisedActive = []
            raisedHolding = []
        }

        function cleanupTestCase() {
            Navigator.closeAllOverlays()
            Navigator.clearAndOpen("/")
            Chat.resetChat()
            Chat.desktopLayout = true
            Account.selectedTab = savedTab
            verify(Sandbox.reset())
        }

        // The dialog as the window opens it: through the navigator, with its overlay id.
        function openModal() {
            const id = Navigator.openOverlay(Navigator.Dialog, "sessionSearch", {})
            const dialog = createTemporaryObject(modalComponent, root, { "overlayId": id })
            verify(dialog)
            root.shownDialog = dialog
            dialog.open()
            tryCompare(dialog, "opened", true)
            return dialog
        }

        function openPage() {
            Navigator.push("/search")
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            return page
        }

        function spyOn(search) {
            return createTemporaryObject(spyComponent, root, { "target": search })
        }

        function resultIds(search) {
            const ids = []
            for (let i = 0; i < search.results.count; ++i)
                ids.push(search.results.get(i).id)
            return ids
        }

        // These active sessions in the active list's order.
        function inActiveOrder(ids) {
            const out = []
            for (let i = 0; i < ActiveSessions.sessions.count; ++i)
                if (ids.indexOf(ActiveSessions.sessions.get(i).id) >= 0)
                    out.push(ActiveSessions.sessions.get(i).id)
            return out
        }

        // The result row of that index, scrolled into view.
        function resultRow(form, index) {
            const list = findChild(form, "searchResults")
            list.positionViewAtIndex(index, ListView.Contain)
            list.forceLayout()
            const row = list.itemAtIndex(index)
            verify(row)
            return row
        }

        function firstWaitingIndex(search) {
            for (let i = 0; i < search.results.count; ++i)
                if (search.results.get(i).status !== "active")
                    return i
            return -1
        }

        function test_texts_data() {
            return [
                { tag: "dialog", page: false, button: "closeButton", tip: "Fechar" },
                { tag: "page", page: true, button: "backButton", tip: "Voltar" }
            ]
        }

        function test_texts(data) {
            const form = data.page ? openPage() : openModal()
            compare(findChild(form, "searchTitle").text, "Pesquisar Sessões")
            const field = findChild(form, "searchField")
            compare(field.Accessible.name, "Buscar Sessão")
            compare(findChild(form, "searchLabel").text, "Buscar Sessão")
            const button = findChild(form, data.button)
            compare(button.Accessible.name, data.tip)
            compare(button.ToolTip.text, data.tip)
            // the field is ready for typing
            tryVerify(function() { return field.activeFocus })
            if (!data.page) {
                compare(form.width, 500)
                compare(form.height, 600)
                compare(form.contentItem.Accessible.name, "Pesquisar Sessões")
            }
        }

        function test_opensListingEverythingActiveFirst() {
            const dialog = openModal()
            const search = dialog.search
            const active = ActiveSessions.sessions.count
            compare(search.results.count, active + WaitingSessions.waitingSessionsCount)
            for (let i = 0; i < search.results.count; ++i) {
                if (i < active)
                    compare(search.results.get(i), ActiveSessions.sessions.get(i))
                else
                    compare(search.results.get(i).status, "hold")
            }
            // the rows say which is which
            const activeRow = resultRow(dialog, 0)
            compare(findChild(activeRow, "nameLabel").text, search.results.get(0).costumer.name)
            compare(findChild(activeRow, "statusLabel").text, "Ativo")
            compare(activeRow.Accessible.name, search.results.get(0).costumer.name)
            const waitingRow = resultRow(dialog, active)
            compare(findChild(waitingRow, "statusLabel").text, "Em Espera")
            verify(findChild(waitingRow, "statusLabel").color !== findChild(waitingRow, "nameLabel").color)
        }

        function test_order_data() {
            return [
                // waiting: 204 waits in Vendas, 201 in Suporte, which comes after it
                { tag: "lower case", query: "ra", active: [101, 107, 110], waiting: [204, 201] },
                { tag: "capitals find the same", query: "RA", active: [101, 107, 110], waiting: [204, 201] },
                { tag: "digits of a number", query: "98765", active: [101, 105], waiting: [205, 208] },
                { tag: "accent kept in the query", query: "PATRÍCIA", active: [112], waiting: [] },
                { tag: "accents are not folded", query: "patricia", active: [], waiting: [] }
            ]
        }

        function test_order(data) {
            const dialog = openModal()
            const spy = spyOn(dialog.search)
            findChild(dialog, "searchField").text = data.query
            tryCompare(spy, "count", 1, 3000)
            compare(spy.signalArguments[0][0], data.query)
            compare(resultIds(dialog.search), inActiveOrder(data.active).concat(data.waiting))
            compare(findChild(dialog, "noResults").visible, data.active.length + data.waiting.length === 0)
        }

        function test_typingQuicklySearchesOnceWithTheLastText() {
            const dialog = openModal()
            const spy = spyOn(dialog.search)
            const field = findChild(dialog, "searchField")
            tryVerify(function() { return field.activeFocus })
            keyClick(Qt.Key_M)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_R)
            compare(field.text, "mar")
            tryCompare(spy, "count", 1, 3000)
            compare(spy.signalArguments[0][0], "mar")
            verify(!dialog.search.searchPending) // nothing else is on its way
            compare(spy.count, 1)
            // Maria Oliveira and Camila Martins are the operator's; Marcelo Pinto waits
            compare(resultIds(dialog.search), inActiveOrder([101, 108]).concat([207]))
        }

        function test_pickingInTheDialog_data() {
            return [
                { tag: "an active session", waiting: false },
                { tag: "a waiting session", waiting: true }
            ]
        }

        function test_pickingInTheDialog(data) {
            const dialog = openModal()
            const index = data.waiting ? firstWaitingIndex(dialog.search) : 1
            verify(index >= 0)
            const session = dialog.search.results.get(index)
            session.hasNewMessages = true
            if (data.waiting) {
                Notifications.incrementHoldingNotification(session.id)
                raisedHolding = [session.id]
            } else {
                Notifications.incrementNotification(session.id)
                raisedActive = [session.id]
            }
            Chat.chatLoaded = true
            mouseClick(resultRow(dialog, index))
            compare(Chat.session, session)
            compare(Chat.chatLoaded, false)
            compare(session.hasNewMessages, false)
            compare(session.status, data.waiting ? "hold" : "active")
            // the search does not tell the notifications that it was seen
            if (data.waiting)
                compare(Notifications.unseenHoldingMessages.count(session.id), 1)
            else
                compare(Notifications.unseenMessages.count(session.id), 1)
            tryCompare(Navigator, "overlayCount", 0)
            compare(Navigator.currentRoute, "/")
        }

        function test_keyboardPicksTheCurrentResult() {
            const dialog = openModal()
            tryVerify(function() { return findChild(dialog, "searchField").activeFocus })
            keyClick(Qt.Key_Tab)
            const list = findChild(dialog, "searchResults")
            verify(list.activeFocus)
            compare(list.currentIndex, 0)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(Chat.session, dialog.search.results.get(1))
            tryCompare(Navigator, "overlayCount", 0)
        }

        function test_escapeClosesOnlyTheDialog() {
            const page = openPage() // a page under the dialog must stay
            const dialog = openModal()
            tryVerify(function() { return findChild(dialog, "searchField").activeFocus })
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
            compare(Navigator.overlayCount, 0)
            compare(Navigator.currentRoute, "/search")
            verify(page)
        }

        function test_pickingOnThePage() {
            const page = openPage()
            Chat.desktopLayout = false
            const open = Chat.session
            const index = firstWaitingIndex(page.search)
            const session = page.search.results.get(index)
            Chat.chatLoaded = true
            mouseClick(resultRow(page, index))
            compare(Chat.chatLoaded, false)
            compare(Navigator.currentRoute, "/chat")
            compare(Navigator.pageAt(Navigator.depth - 1).arguments.session, session)
            // The result's own record, even one that has left its queue since the search.
            compare(Chat.session, session)
            verify(Chat.session !== open)
            // going back returns to the results
            verify(Navigator.back())
            compare(Navigator.currentRoute, "/search")
        }

        function test_theBackButtonLeavesThePage() {
            const page = openPage()
            mouseClick(findChild(page, "backButton"))
            compare(Navigator.currentRoute, "/")
        }

        function test_panelButton_data() {
            return [
                { tag: "wide: the dialog", wide: true },
                { tag: "narrow: the page", wide: false }
            ]
        }

        function test_panelButton(data) {
            Chat.desktopLayout = data.wide
            const panel = createTemporaryObject(panelComponent, root)
            verify(panel)
            const button = findChild(panel, "searchButton")
            compare(button.Accessible.name, "Pesquisar atendimento")
            compare(button.ToolTip.text, "Pesquisar atendimento")
            mouseClick(button)
            if (data.wide) {
                compare(openedOverlays.count, 1)
                compare(openedOverlays.signalArguments[0][2], "sessionSearch")
                compare(Navigator.currentRoute, "/")
            } else {
                compare(openedOverlays.count, 0)
                compare(Navigator.currentRoute, "/search")
            }
        }
    }
}
