import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// A message's options menu against the sandbox's desk: which entries a message offers at the
// moment the menu opens, copying, the edit dialog (its refusal of an empty text, its save
// reaching the server, its Tab order), the delete dialog and replying.
Item {
    id: root
    width: 900
    height: 700

    Component {
        id: menuComponent
        MessageOptionsMenu { x: 400; y: 200 }
    }
    Component { id: chatDialogComponent; ChatDialogOverlay {} }
    Component { id: pasteTarget; TextEdit {} }

    SignalSpy { id: bars; target: Shell; signalName: "messageBarRequested" }
    SignalSpy { id: openedOverlays; target: Navigator; signalName: "overlayOpened" }
    SignalSpy { id: closedOverlays; target: Navigator; signalName: "overlayClosed" }

    // The window's overlays, as the main window makes them.
    property var shown: ({})
    Connections {
        target: Navigator
        function onOverlayOpened(id, kind, name, properties) {
            if (name !== "chatDialog")
                return
            const popup = chatDialogComponent.createObject(root, Object.assign({ "overlayId": id }, properties))
            root.shown[id] = popup
            popup.open()
        }
        function onOverlayClosed(id) {
            const popup = root.shown[id]
            if (!popup)
                return
            delete root.shown[id]
            popup.close()
            popup.destroy() // no closing animation holding a modal layer over the next test
        }
    }

    TestCase {
        name: "MessageOptions"
        when: windowShown

        property int nextId: 990001

        function init() {
            verify(Sandbox.reset())
            Chat.desktopLayout = true
            Chat.resetChat()
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Account.startRefresh()
            ActiveSessions.loadActiveSessions(true)
            tryVerify(function() { return ActiveSessions.sessionsLoaded && !Account.isLoading }, 5000)
            tryVerify(function() { return Account.user && Account.user.email === "operador@zarvi.dev" }, 5000)
            bars.clear()
            openedOverlays.clear()
            closedOverlays.clear()
        }

        function cleanup() {
            Navigator.closeAllOverlays()
            Chat.cancelReply()
            Chat.resetChat()
            Notifications.markSessionAsSeen(101)
        }

        function cleanupTestCase() {
            verify(Sandbox.reset())
        }

        // A message record as the server sends it, written `minutesAgo` minutes ago.
        function message(fields, minutesAgo) {
            const json = Object.assign({
                "id": nextId++, "chat_session_id": 101, "from": "user", "type": "text",
                "message": "<b>Operador Demo</b>: Olá <i>mundo</i>", "status": "4",
                "created_at": new Date(Date.now() - minutesAgo * 60000).toISOString()
            }, fields)
            const m = Sandbox.message(json)
            verify(m)
            return m
        }

        // Clicks an item once the layouts above it have placed it (a button that was just
        // shown is moved by its row's next polish).
        function click(item) {
            for (let settled = false; !settled;) {
                settled = true
                for (let p = item; p; p = p.parent) {
                    if (isPolishScheduled(p)) {
                        waitForItemPolished(p)
                        settled = false
                    }
                }
            }
            mouseClick(item)
        }

        function openMenu(button) {
            click(button)
            tryVerify(function() { return button.menu.opened })
            const labels = []
            for (let i = 0; i < button.menu.count; ++i)
                labels.push(button.menu.itemAt(i).text)
            return labels
        }

        function choose(button, value) {
            openMenu(button)
            const item = findChild(button.menu.contentItem, "option_" + value)
            verify(item)
            mouseClick(item)
            tryVerify(function() { return !button.menu.visible })
        }

        function test_entries_data() {
            return [
                { tag: "own text, 14 minutes", fields: {}, minutes: 14, labels: ["Copiar", "Apagar", "Editar", "Responder"] },
                { tag: "own text, 15 minutes", fields: {}, minutes: 15, labels: ["Copiar", "Apagar", "Responder"] },
                { tag: "own text, 59 hours", fields: {}, minutes: 59 * 60, labels: ["Copiar", "Apagar", "Responder"] },
                { tag: "own text, 60 hours", fields: {}, minutes: 60 * 60, labels: ["Copiar", "Responder"] },
                { tag: "own image", fields: { "type": "image", "has_media": 1, "message": "http://127.0.0.1:8000/media/demo/foto.jpg" }, minutes: 1,
                  labels: ["Apagar", "Responder"] },
                { tag: "customer's text", fields: { "from": "costumer", "message": "Oi" }, minutes: 1, labels: ["Copiar", "Responder"] },
                { tag: "deleted", fields: { "status": "5" }, minutes: 1, labels: ["Responder"] }
            ]
        }

        function test_entries(data) {
            const button = createTemporaryObject(menuComponent, root, { "message": message(data.fields, data.minutes) })
            compare(button.Accessible.name, "Menu de Opções")
            compare(openMenu(button), data.labels)
            for (let i = 0; i < button.menu.count; ++i)
                compare(button.menu.itemAt(i).Accessible.name, data.labels[i])
            button.menu.close()
        }

        // Reachable by Tab and pressed with Space or Enter, like any button.
        function test_keysOpenTheMenu_data() {
            return [{ tag: "space", key: Qt.Key_Space }, { tag: "enter", key: Qt.Key_Return }]
        }
        function test_keysOpenTheMenu(data) {
            const button = createTemporaryObject(menuComponent, root, { "message": message({}, 1) })
            verify(button.activeFocusOnTab)
            button.forceActiveFocus(Qt.TabFocusReason)
            verify(button.visualFocus)
            keyClick(data.key)
            tryVerify(function() { return button.menu !== null && button.menu.opened })
            compare(button.menu.count, 4)
            button.menu.close()
        }

        // The rules are read when the menu opens, not when the button was made.
        function test_entriesAreDecidedAtEachOpening() {
            const m = message({}, 1)
            const button = createTemporaryObject(menuComponent, root, { "message": m })
            compare(openMenu(button), ["Copiar", "Apagar", "Editar", "Responder"])
            button.menu.close()
            tryVerify(function() { return !button.menu.visible })
            m.status = "5"
            compare(openMenu(button), ["Responder"])
            button.menu.close()
        }

        function test_copyPutsThePlainTextOnTheClipboard() {
            const button = createTemporaryObject(menuComponent, root, { "message": message({}, 1) })
            choose(button, "copy")
            compare(bars.count, 1)
            compare(bars.signalArguments[0][0], "Mensagem copiada!")
            compare(String(bars.signalArguments[0][1]).toUpperCase(), "#057A55")
            compare(bars.signalArguments[0][2], 400)
            const target = createTemporaryObject(pasteTarget, root)
            target.paste()
            compare(target.text, "Operador Demo: Olá mundo")
        }

        function test_replyQuotesTheMessage() {
            Chat.loadChat(101)
            tryVerify(function() { return !Chat.isLoading && Chat.session && Chat.session.id === 101 }, 5000)
            const m = Chat.session.messages.get(0)
            const button = createTemporaryObject(menuComponent, root, { "message": m })
            choose(button, "reply")
            compare(Chat.replyMessage, m)
        }

        // --- edit and delete of a message the operator just sent in session 101

        function sentMessage(text) {
            Chat.loadChat(101)
            tryVerify(function() { return !Chat.isLoading && Chat.session && Chat.session.id === 101 }, 5000)
            const before = Chat.session.messages.count
            Chat.submitMessage(text)
            // Pending at once; the server's message once it has it.
            tryVerify(function() {
                return Chat.session.messages.count === before + 1 && Chat.session.messages.get(before).id > 0
            }, 5000)
            return Chat.session.messages.get(before)
        }

        // The server's copy of a message of session 101, read by fetching the session again.
        function serverCopy(id) {
            Chat.loadChat(101)
            tryVerify(function() { return !Chat.isLoading && Chat.chatLoaded }, 5000)
            const messages = Chat.session.messages
            for (let i = 0; i < messages.count; ++i)
                if (messages.get(i).id === id)
                    return messages.get(i)
            return null
        }

        function openDialog(button, value) {
            choose(button, value)
            tryVerify(function() { return openedOverlays.count === 1 })
            compare(openedOverlays.signalArguments[0][2], "chatDialog")
            compare(openedOverlays.signalArguments[0][3].dialog, value)
            const host = root.shown[openedOverlays.signalArguments[0][0]]
            tryVerify(function() { return host.popup && host.popup.opened })
            return host.popup
        }

        function test_editRefusesAnEmptyTextAndSavesOnTheServer() {
            const m = sentMessage("para editar")
            const button = createTemporaryObject(menuComponent, root, { "message": m })
            const dialog = openDialog(button, "edit")
            compare(dialog.title, "Editar Mensagem")
            const field = findChild(dialog, "editField")
            compare(field.text, "Operador Demo: para editar")
            compare(field.placeholderText, "Digite sua mensagem...")
            compare(field.Accessible.name, "Digite sua mensagem...")
            compare(findChild(dialog, "cancelButton").Accessible.name, "Cancelar")
            compare(findChild(dialog, "saveButton").Accessible.name, "Salvar")

            // Empty: the red "Erro" notice, nothing sent, the dialog stays.
            field.text = ""
            click(findChild(dialog, "saveButton"))
            compare(openedOverlays.count, 2)
            compare(openedOverlays.signalArguments[1][2], "notice")
            compare(openedOverlays.signalArguments[1][3].title, "Erro")
            compare(openedOverlays.signalArguments[1][3].text, "Mensagem não pode ser vazia")
            compare(openedOverlays.signalArguments[1][3].tone, "error")
            verify(dialog.opened)
            Navigator.back() // the notice

            field.text = "texto *novo*"
            click(findChild(dialog, "saveButton"))
            tryCompare(closedOverlays, "count", 2, 5000)
            compare(Navigator.overlayCount, 0)
            compare(m.isEdited, true)
            compare(m.message, "texto <strong>novo</strong>")
            const stored = serverCopy(m.id)
            verify(stored)
            compare(stored.isEdited, true)
            verify(stored.message.indexOf("texto *novo*") >= 0)
        }

        function test_editDialogTabOrder() {
            const m = sentMessage("ordem")
            const button = createTemporaryObject(menuComponent, root, { "message": m })
            const dialog = openDialog(button, "edit")
            const field = findChild(dialog, "editField")
            compare(Sandbox.unnamedControls(dialog.contentItem.parent), [])
            tryVerify(function() { return field.activeFocus })
            keyClick(Qt.Key_Tab)
            verify(findChild(dialog, "cancelButton").activeFocus)
            keyClick(Qt.Key_Tab)
            verify(findChild(dialog, "saveButton").activeFocus)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(findChild(dialog, "cancelButton").activeFocus)
            compare(field.text, "Operador Demo: ordem")
        }

        function test_deleteReachesTheServer() {
            const m = sentMessage("para apagar")
            const button = createTemporaryObject(menuComponent, root, { "message": m })
            const dialog = openDialog(button, "delete")
            compare(dialog.title, "Deletar Mensagem")
            compare(findChild(dialog, "deleteQuestion").text, "Tem certeza que deseja deletar esta mensagem?")
            compare(findChild(dialog, "cancelButton").Accessible.name, "Cancelar")
            click(findChild(dialog, "deleteButton"))
            tryCompare(Navigator, "overlayCount", 0)
            tryCompare(m, "status", "5", 5000)
            compare(Chat.session.lastMessage.status, "5")
            compare(serverCopy(m.id).status, "5")
        }

        function test_cancelDeleteKeepsTheMessage() {
            const m = sentMessage("fica")
            const button = createTemporaryObject(menuComponent, root, { "message": m })
            const dialog = openDialog(button, "delete")
            compare(Sandbox.unnamedControls(dialog.contentItem.parent), [])
            // Keyboard order follows the buttons, left to right.
            tryVerify(function() { return findChild(dialog, "cancelButton").activeFocus })
            keyClick(Qt.Key_Tab)
            verify(findChild(dialog, "deleteButton").activeFocus)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(findChild(dialog, "cancelButton").activeFocus)
            click(findChild(dialog, "cancelButton"))
            tryCompare(Navigator, "overlayCount", 0)
            verify(serverCopy(m.id).status !== "5")
        }
    }
}
