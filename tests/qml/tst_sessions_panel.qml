import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The sessions panel against the sandbox's desk: tabs and counters, the active rows, the
// waiting list and the take dialog.
Item {
    id: root
    width: 350
    height: 800

    Component {
        id: panelComponent
        SessionsTabs { width: root.width; height: root.height }
    }

    Component { id: sessionAvatarComponent; SessionAvatar {} }
    Component { id: chatAvatarComponent; ChatAvatar {} }

    Component {
        id: takeComponent
        InitSessionWidget {}
    }

    SignalSpy {
        id: bars
        target: Shell
        signalName: "messageBarRequested"
    }

    SignalSpy {
        id: closedOverlays
        target: Navigator
        signalName: "overlayClosed"
    }

    TestCase {
        name: "SessionsPanel"
        when: windowShown

        property var panel: null

        function signInAndLoad(email) {
            verify(Sandbox.signIn(email))
            Account.startRefresh()
            ActiveSessions.loadActiveSessions(true)
            WaitingSessions.loadHoldingSessions(true)
            tryVerify(function() { return ActiveSessions.sessionsLoaded && !WaitingSessions.isLoading && !Account.isLoading }, 5000)
            tryVerify(function() { return Account.user && Account.user.email === email }, 5000)
        }

        function init() {
            verify(Sandbox.reset())
            Chat.desktopLayout = true
            Chat.resetChat()
            Account.selectedTab = 1
            signInAndLoad("operador@zarvi.dev")
            panel = createTemporaryObject(panelComponent, root)
            verify(panel)
            bars.clear()
            closedOverlays.clear()
        }

        // Every item of that name under the panel, in tree order.
        function items(objectName) {
            const found = []
            const walk = function(item) {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === objectName)
                        found.push(child)
                    walk(child)
                }
            }
            walk(panel)
            return found
        }

        function activeRows() {
            const list = findChild(panel, "activeSessionsList")
            list.height = 100000 // every delegate made, whatever the window's height
            list.forceLayout()
            // a list view's delegates are not its children in list order
            return items("activeSessionItem").sort(function(a, b) { return a.y - b.y })
        }

        function holdingSession(id) {
            for (let d = 0; d < WaitingSessions.departments.count; ++d) {
                const sessions = WaitingSessions.departments.get(d).sessions
                for (let i = 0; i < sessions.count; ++i)
                    if (sessions.get(i).id === id)
                        return sessions.get(i)
            }
            return null
        }

        function tab(name) { return findChild(panel, name) }
        function showWaitingTab() {
            mouseClick(tab("waitingTab"))
            waitForRendering(panel) // the rows are positioned once the tab is shown
        }
        function badgeOf(tabItem) { return findChild(tabItem, "tabBadge") }

        function test_tabsAndBadges() {
            compare(tab("waitingTab").text, "Sessões em Espera")
            compare(tab("activeTab").text, "Sessões Ativas")
            compare(tab("waitingTab").Accessible.name, "Sessões em Espera")
            compare(findChild(panel, "operatorName").text, "Operador Demo")
            // the sandbox's three queues hold nine sessions; nothing unseen yet
            compare(badgeOf(tab("waitingTab")).visible, true)
            compare(badgeOf(tab("waitingTab")).count, 9)
            compare(badgeOf(tab("activeTab")).visible, false)
            // three unseen messages in one session count one session
            const id = ActiveSessions.sessions.get(0).id
            Notifications.incrementNotification(id)
            Notifications.incrementNotification(id)
            Notifications.incrementNotification(id)
            compare(badgeOf(tab("activeTab")).visible, true)
            compare(badgeOf(tab("activeTab")).count, 1)
            Notifications.markSessionAsSeen(id)
            compare(badgeOf(tab("activeTab")).visible, false)
            // the tapped tab is remembered
            mouseClick(tab("waitingTab"))
            compare(Account.selectedTab, 0)
            verify(findChild(panel, "holdingSessionsWidget").visible)
        }

        function test_activeRowsFollowTheControllersOrder() {
            const rows = activeRows()
            compare(rows.length, ActiveSessions.sessions.count)
            verify(rows.length > 0)
            for (let i = 0; i < rows.length; ++i) {
                const session = ActiveSessions.sessions.get(i)
                compare(rows[i].session, session)
                compare(findChild(rows[i], "nameLabel").text, session.costumer.name)
                compare(findChild(rows[i], "pinIcon").visible, session.isFixed)
                compare(rows[i].Accessible.name, session.costumer.name)
            }
            // the sandbox's desk has pinned sessions, and they come first
            verify(rows[0].session.isFixed)
        }

        function test_departmentBox_data() {
            return [
                { tag: "own department: box", email: "operador@zarvi.dev", session: 103, box: "Financeiro" },
                { tag: "department not served: no box", email: "beatriz@zarvi.dev", session: 103, box: "" }
            ]
        }

        function test_departmentBox(data) {
            if (data.email !== "operador@zarvi.dev") {
                compare(Sandbox.postAs("operador@zarvi.dev", "/app/operator/transfer-session", { "session": 103, "operator": 8 }), 200)
                signInAndLoad(data.email)
            }
            const row = activeRows().filter(function(r) { return r.session.id === data.session })[0]
            verify(row)
            const box = findChild(row, "departmentBox")
            compare(box.visible, data.box !== "")
            compare(box.departmentName, data.box)
        }

        // A customer's picture that is missing or cannot be loaded leaves the generic avatar
        // picture, in the rows as in the conversation's header.
        function test_avatarFallback_data() {
            return [
                { tag: "row: picture that does not load", row: true, path: "/media/demo/nao-existe.png", fallback: true },
                { tag: "row: no picture", row: true, path: "", fallback: true },
                { tag: "row: picture", row: true, path: "/media/demo/avatar-ana.png", fallback: false },
                { tag: "header: picture that does not load", row: false, path: "/media/demo/nao-existe.png", fallback: true },
                { tag: "header: picture", row: false, path: "/media/demo/avatar-ana.png", fallback: false },
            ]
        }

        function test_avatarFallback(data) {
            const url = data.path === "" ? "" : Sandbox.baseUrl() + data.path
            const avatar = data.row
                ? createTemporaryObject(sessionAvatarComponent, root, { "name": "Carla Dias", "pictureUrl": url })
                : createTemporaryObject(chatAvatarComponent, root, { "url": url })
            const picture = findChild(avatar, "avatarPicture")
            const fallback = findChild(avatar, "avatarFallback")
            verify(fallback !== null, "no generic avatar")
            if (data.fallback) {
                tryCompare(fallback, "visible", true, 5000)
                tryCompare(fallback, "status", RoundedImage.Ready, 5000)
                compare(String(fallback.source), "qrc:/Zarvi/Ui/assets/images/avatar.jpg")
            } else {
                tryCompare(picture, "status", data.row ? Image.Ready : RoundedImage.Ready, 5000)
                compare(fallback.visible, false)
            }
        }

        // The rows' model cuts markup to the width its view gives it: every active row's preview
        // is that wide.
        function test_activePreviewWidthIsTheModels() {
            const list = findChild(panel, "activeSessionsList")
            const rows = activeRows()
            verify(rows.length > 0)
            verify(list.model.previewWidth > 0)
            for (let i = 0; i < rows.length; ++i)
                compare(findChild(rows[i], "previewText").parent.width, list.model.previewWidth)
        }

        function test_emptyLastMessage() {
            // session 106 has no message at all
            const row = activeRows().filter(function(r) { return r.session.id === 106 })[0]
            verify(row)
            compare(findChild(row, "previewText").text, "Nenhuma mensagem enviada.")
            compare(findChild(row, "timeLabel").text, "")
        }

        function test_tappingARowOpensTheSession() {
            const rows = activeRows()
            const row = rows[1]
            Notifications.incrementNotification(row.session.id)
            Chat.chatLoaded = true
            mouseClick(row)
            compare(Chat.session, row.session)
            compare(Chat.chatLoaded, false)
            compare(Notifications.unseenMessages.count(row.session.id), 0)
            compare(row.isOpen, true)
        }

        function test_waitingListHeadersAndRows() {
            showWaitingTab()
            const headers = items("holdingDepartmentItem")
            compare(headers.map(function(h) { return h.name }), ["Vendas", "Suporte", "Financeiro"])
            compare(headers.map(function(h) { return h.count }), [3, 2, 4])
            compare(headers.map(function(h) { return findChild(h, "departmentBadge").visible }), [true, true, true])
            const rows = items("holdingSessionItem")
            compare(rows.length, 9)
            // department by department, in each department's order
            const expected = []
            for (let d = 0; d < WaitingSessions.departments.count; ++d) {
                const sessions = WaitingSessions.departments.get(d).sessions
                for (let i = 0; i < sessions.count; ++i)
                    expected.push(sessions.get(i).id)
            }
            compare(rows.map(function(r) { return r.session.id }), expected)
            // the sandbox's waiting sessions all have new messages: the green dot
            compare(findChild(rows[0], "newMessagesDot").visible, true)
        }

        function test_tappingAWaitingRowOpensIt() {
            showWaitingTab()
            const row = items("holdingSessionItem")[0]
            const id = row.session.id
            Notifications.incrementHoldingNotification(id)
            mouseClick(row)
            compare(Chat.session.id, id)
            compare(Chat.session.hasNewMessages, false)
            compare(Notifications.unseenHoldingMessages.count(id), 0)
            compare(findChild(row, "newMessagesDot").visible, false)
        }

        function test_take_data() {
            return [
                { tag: "taken", otherFirst: false },
                { tag: "another operator was quicker", otherFirst: true }
            ]
        }

        function test_take(data) {
            const session = holdingSession(202)
            verify(session)
            SessionOpening.openRow(session, true)
            const overlayId = Navigator.openOverlay(Navigator.Dialog, "initSession", {})
            const dialog = createTemporaryObject(takeComponent, root, { "session": session, "overlayId": overlayId })
            dialog.open()
            tryVerify(function() { return dialog.opened })
            compare(findChild(dialog, "initSessionText").text, "Deseja iniciar o atendimento com Aline Barbosa?")
            if (data.otherFirst)
                verify(Sandbox.takeAs("beatriz@zarvi.dev", 202))
            mouseClick(findChild(dialog, "startButton"))
            tryVerify(function() { return closedOverlays.count > 0 }, 5000)
            compare(closedOverlays.count, 1)
            compare(closedOverlays.signalArguments[0][0], overlayId)
            compare(holdingSession(202), null)
            compare(bars.count, 1)
            if (data.otherFirst) {
                compare(bars.signalArguments[0][0], "A sessão já foi iniciada por outro atendente!")
                compare(bars.signalArguments[0][3], "Erro")
                compare(session.status, "hold")
                verify(ActiveSessions.sessions.get(0) !== session)
            } else {
                compare(bars.signalArguments[0][0], "Atendimento iniciado com sucesso!")
                compare(String(bars.signalArguments[0][1]).toUpperCase(), "#057A55")
                compare(bars.signalArguments[0][2], 500)
                compare(session.status, "active")
                compare(ActiveSessions.sessions.get(0), session)
            }
        }

        function test_cancelClosesAndSendsNothing() {
            const session = holdingSession(202)
            const dialog = createTemporaryObject(takeComponent, root, { "session": session })
            dialog.open()
            tryVerify(function() { return dialog.opened })
            mouseClick(findChild(dialog, "cancelButton"))
            tryVerify(function() { return !dialog.visible })
            verify(holdingSession(202) !== null)
            compare(bars.count, 0)
        }
    }
}
