import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// Acting on a whole session from the conversation header: the session menu per kind of
// session, and the dialogs it opens (transfer, put on hold, end, address book, tags) against
// the sandbox, with their failures and their busy states.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: activeHeader; ChatAppBar { width: 700 } }
    Component { id: waitingHeader; InitChatAppBar { width: 700 } }
    Component { id: transferDialog; TransferChatDialogWidget {} }
    Component { id: holdDialog; PutOnHoldDialogWidget {} }
    Component { id: finishDialog; FinishChatDialogWidget {} }
    Component { id: contactDialog; AddAsContactWidget {} }
    Component { id: tagsDialog; TagsDialogWidget {} }

    SignalSpy { id: bars; target: Shell; signalName: "messageBarRequested" }
    SignalSpy { id: overlaysOpened; target: Navigator; signalName: "overlayOpened" }
    SignalSpy { id: overlaysClosed; target: Navigator; signalName: "overlayClosed" }

    ChatTestSupport { id: support }

    TestCase {
        name: "ChatActions"
        when: windowShown

        function activeSession(id) {
            for (let i = 0; i < ActiveSessions.sessions.count; ++i)
                if (ActiveSessions.sessions.get(i).id === id)
                    return ActiveSessions.sessions.get(i)
            return null
        }
        function requestsTo(path) {
            return Sandbox.requests().filter(function(r) { return r.path === path })
        }
        function signInAndLoad() {
            verify(Sandbox.signIn("operador@zarvi.dev"))
            Account.startRefresh()
            ActiveSessions.loadActiveSessions(true)
            tryVerify(function() { return ActiveSessions.sessionsLoaded && !Account.isLoading }, 5000)
        }
        // The session open in the conversation, fetched as a tapped row does; the fetched
        // record takes the listed one's place.
        function openActive(id) {
            tryVerify(function() { return activeSession(id) !== null }, 5000, "the reload lists " + id)
            const s = activeSession(id)
            Chat.openSession(s)
            Chat.loadChat(id)
            tryVerify(function() { return Chat.chatLoaded && !Chat.isLoading }, 5000)
            return Chat.session
        }
        // A dialog as the window makes it: with the overlay the navigator gave it.
        function openDialog(component, name, properties) {
            const id = Navigator.openOverlay(Navigator.Dialog, name, {})
            const dialog = createTemporaryObject(component, root, Object.assign({ "overlayId": id }, properties))
            dialog.open()
            tryCompare(dialog, "opened", true)
            return dialog
        }
        // Whether the navigator has closed that dialog's overlay (the window would close it).
        function closedByItsOverlay(dialog) {
            return overlaysClosed.signalArguments.some(function(a) { return a[0] === dialog.overlayId })
        }
        function menuEntry(menu, value) {
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).objectName === "sessionMenu_" + value)
                    return menu.itemAt(i)
            return null
        }
        function visibleUnder(item, name) {
            return support.itemsUnder(item, name).filter(function(i) { return i.visible })
        }
        function lastBar() { return bars.signalArguments[bars.count - 1] }

        function init() {
            verify(Sandbox.reset())
            Chat.desktopLayout = true
            Chat.resetChat()
            Navigator.clearAndOpen("/")
            signInAndLoad()
            bars.clear()
            overlaysOpened.clear()
            overlaysClosed.clear()
        }

        function cleanupTestCase() {
            Chat.resetChat()
            Navigator.clearAndOpen("/login")
        }

        // --- the menu

        function test_menuEntries_data() {
            return [
                { tag: "active, in a department", fields: { "department_id": 2 }, waiting: false,
                  entries: ["add", "divider", "pin", "close_conversation", "tags", "schedule", "pause", "transfer", "finalize"] },
                { tag: "pinned", fields: { "department_id": 2, "is_fixed": true }, waiting: false,
                  entries: ["add", "divider", "unpin", "close_conversation", "tags", "schedule", "pause", "transfer", "finalize"] },
                { tag: "no department: no pause", fields: { "department_id": 0 }, waiting: false,
                  entries: ["add", "divider", "pin", "close_conversation", "tags", "schedule", "transfer", "finalize"] },
                { tag: "in the address book", fields: { "department_id": 2, "isContact": true }, waiting: false,
                  entries: ["contact", "divider", "pin", "close_conversation", "tags", "schedule", "pause", "transfer", "finalize"] },
                { tag: "waiting", fields: { "department_id": 2, "status": "hold" }, waiting: true,
                  entries: ["add", "divider", "close_conversation", "tags", "finalize"] }
            ]
        }

        function test_menuEntries(data) {
            const session = support.sessionOf([], data.fields)
            const header = createTemporaryObject(data.waiting ? waitingHeader : activeHeader, root, { "session": session })
            const button = findChild(header, "sessionMenuButton")
            button.openSession = session
            verify(button.visible)
            compare(button.Accessible.name, "Abrir Menu")
            mouseClick(button)
            const menu = findChild(button, "sessionMenu")
            tryCompare(menu, "opened", true)
            const items = []
            for (let i = 0; i < menu.count; ++i)
                items.push(menu.itemAt(i))
            compare(items.map(function(i) { return i.objectName.replace("sessionMenu_", "").replace("sessionMenuDivider", "divider") }), data.entries)
            const contact = items[0]
            compare(contact.enabled, !data.fields.isContact)
            compare(contact.text, data.fields.isContact ? "Contato na agenda" : "Adicionar à agenda")
            for (const item of items)
                if (item.objectName !== "sessionMenuDivider")
                    compare(item.height, 48)
            menu.close()
        }

        function test_noOpenSessionNoMenu() {
            const header = createTemporaryObject(activeHeader, root, { "session": activeSession(104) })
            const button = findChild(header, "sessionMenuButton")
            verify(!button.visible)
            openActive(104)
            verify(button.visible)
        }

        // Each entry opens its dialog for the header's session; "Tags" also loads the tags.
        function test_entriesOpenTheirDialogs_data() {
            return [
                { tag: "Transferir", value: "transfer", overlay: "transferChat" },
                { tag: "Pausar", value: "pause", overlay: "putOnHold" },
                { tag: "Finalizar", value: "finalize", overlay: "finishChat" },
                { tag: "Adicionar à agenda", value: "add", overlay: "addAsContact" },
                { tag: "Tags", value: "tags", overlay: "tags" },
                { tag: "Mensagens Agendadas", value: "schedule", overlay: "scheduledMessagesByCostumer" }
            ]
        }

        function test_entriesOpenTheirDialogs(data) {
            const session = openActive(104)
            const header = createTemporaryObject(activeHeader, root, { "session": session })
            const button = findChild(header, "sessionMenuButton")
            mouseClick(button)
            const menu = findChild(button, "sessionMenu")
            tryCompare(menu, "opened", true)
            mouseClick(menuEntry(menu, data.value))
            tryCompare(overlaysOpened, "count", 1)
            compare(overlaysOpened.signalArguments[0][2], data.overlay)
            if (data.value !== "add" && data.value !== "schedule")
                compare(overlaysOpened.signalArguments[0][3].session, session)
            Navigator.closeAllOverlays()
        }

        // "Fechar conversa" clears the conversation and asks nothing of the server: the session
        // stays the operator's.
        function test_closeConversationMakesNoCall() {
            const session = openActive(104)
            const header = createTemporaryObject(activeHeader, root, { "session": session })
            const asked = Sandbox.requests().length
            const button = findChild(header, "sessionMenuButton")
            mouseClick(button)
            const menu = findChild(button, "sessionMenu")
            tryCompare(menu, "opened", true)
            mouseClick(menuEntry(menu, "close_conversation"))
            compare(Chat.session.id, 0)
            compare(Sandbox.requests().length, asked)
            verify(activeSession(104) !== null)
        }

        // The pin entry pins the open session at once and tells the server; the entry reads
        // "Desafixar conversa" at the next opening.
        function test_pinFromTheMenu() {
            const session = openActive(104)
            verify(!session.isFixed)
            const header = createTemporaryObject(activeHeader, root, { "session": session })
            const button = findChild(header, "sessionMenuButton")
            button.choose("pin")
            verify(session.isFixed)
            tryVerify(function() { return requestsTo("/app/operator/session/104/fixed").length === 1 }, 5000)
            compare(JSON.parse(requestsTo("/app/operator/session/104/fixed")[0].body).is_fixed, true)
            compare(button.menuEntries()[2].value, "unpin")
        }

        // --- the transfer dialog

        function test_transferDialog() {
            const session = openActive(104)
            Sandbox.delay("/app/operator/get-operators", 300)
            const dialog = openDialog(transferDialog, "transferChat", { "session": session })
            verify(findChild(dialog, "loadingIndicator").visible)
            tryVerify(function() { return visibleUnder(dialog.contentItem, "operatorRow").length === 3 }, 5000)
            const rows = visibleUnder(dialog.contentItem, "operatorRow")
            compare(rows.map(function(r) { return findChild(r, "operatorAvailability").text }),
                    ["Disponível", "Indisponível", "Indisponível"])
            const button = findChild(dialog, "transferButton")
            verify(!button.enabled)
            mouseClick(rows[2]) // unavailable operators can be chosen too
            compare(dialog.selectedOperatorId, 10)
            compare(String(rows[2].color), "#dcfce7")
            verify(button.enabled)

            Sandbox.delay("/app/operator/transfer-session", 300)
            mouseClick(button)
            verify(!button.enabled) // pressed once
            compare(bars.count, 0) // nothing is claimed before the answer
            tryCompare(bars, "count", 1)
            compare(lastBar()[0], "Atendimento transferido com sucesso!")
            compare(String(lastBar()[1]), "#057a55")
            compare(lastBar()[2], 4000)
            verify(closedByItsOverlay(dialog))
            verify(activeSession(104) === null)
            compare(JSON.parse(requestsTo("/app/operator/transfer-session")[0].body), { "session": 104, "operator": 10 })
        }

        function test_transferWithNoOperators() {
            const session = openActive(104)
            verify(Sandbox.reply("/app/operator/get-operators", 200, []))
            const dialog = openDialog(transferDialog, "transferChat", { "session": session })
            tryVerify(function() { return findChild(dialog, "noOperators").visible }, 5000)
            compare(findChild(dialog, "noOperators").text, "Nenhum operador disponível.")
            compare(visibleUnder(dialog.contentItem, "operatorRow").length, 0)
            verify(!findChild(dialog, "transferButton").enabled)
        }

        function test_transferRefusedKeepsTheDialog() {
            const session = openActive(104)
            const dialog = openDialog(transferDialog, "transferChat", { "session": session })
            tryVerify(function() { return visibleUnder(dialog.contentItem, "operatorRow").length === 3 }, 5000)
            mouseClick(visibleUnder(dialog.contentItem, "operatorRow")[0])
            Sandbox.fault("/app/operator/transfer-session", 500)
            mouseClick(findChild(dialog, "transferButton"))
            tryCompare(bars, "count", 1)
            compare(lastBar()[0], "Não foi possível transferir o atendimento.")
            compare(lastBar()[3], "Erro")
            verify(dialog.opened)
            verify(!closedByItsOverlay(dialog))
            verify(activeSession(104) !== null)
            compare(Chat.session.id, 104)
            verify(findChild(dialog, "transferButton").enabled)
        }

        // --- put on hold and end

        function test_confirmations_data() {
            return [
                { tag: "pause accepted", dialog: holdDialog, path: "/app/operator/put-on-hold", fault: 0,
                  question: "Você deseja realmente pausar este atendimento?", bar: "Sessão Pausada com sucesso." },
                { tag: "pause refused", dialog: holdDialog, path: "/app/operator/put-on-hold", fault: 422,
                  question: "Você deseja realmente pausar este atendimento?", bar: "Não foi possível pausar o atendimento." },
                { tag: "pause answered without success", dialog: holdDialog, path: "/app/operator/put-on-hold", fault: 200,
                  question: "Você deseja realmente pausar este atendimento?", bar: "Não foi possível pausar o atendimento." },
                { tag: "end accepted", dialog: finishDialog, path: "/app/operator/end-session", fault: 0,
                  question: "Você deseja realmente finalizar este atendimento?", bar: "Sessão finalizada com sucesso." },
                { tag: "end refused", dialog: finishDialog, path: "/app/operator/end-session", fault: 500,
                  question: "Você deseja realmente finalizar este atendimento?", bar: "Não foi possível finalizar o atendimento." },
                { tag: "end answered without success", dialog: finishDialog, path: "/app/operator/end-session", fault: 200,
                  question: "Você deseja realmente finalizar este atendimento?", bar: "Não foi possível finalizar o atendimento." }
            ]
        }

        function test_confirmations(data) {
            const session = openActive(104)
            const ending = data.dialog === finishDialog
            const dialog = openDialog(data.dialog, "confirm", { "session": session })
            compare(findChild(dialog, "confirmationTitle").text, "Você tem Certeza?")
            compare(findChild(dialog, "confirmationQuestion").text, data.question)
            if (data.fault === 200)
                verify(Sandbox.reply(data.path, 200, { "success": false }))
            else if (data.fault)
                verify(Sandbox.fault(data.path, data.fault))
            else
                verify(Sandbox.delay(data.path, 300))
            const yes = findChild(dialog, "yesButton")
            mouseClick(yes)
            verify(!yes.enabled)
            compare(session.status, ending ? "hold" : "active") // an ended session takes nothing more at once
            tryCompare(bars, "count", 1)
            compare(lastBar()[0], data.bar)
            compare(requestsTo(data.path).length, 1)
            if (data.fault) {
                compare(lastBar()[3], "Erro")
                verify(!closedByItsOverlay(dialog))
                compare(session.status, "active")
                compare(Chat.session.id, 104)
                verify(yes.enabled)
            } else {
                verify(closedByItsOverlay(dialog))
                verify(activeSession(104) === null)
                compare(Chat.session.id, 0)
            }
        }

        // --- the address book

        function test_addToAddressBook() {
            const session = openActive(104)
            const token = session.costumer.token
            const dialog = openDialog(contactDialog, "addAsContact", {})
            const name = findChild(dialog, "nameField")
            const number = findChild(dialog, "numberField")
            compare(name.text, session.costumer.name)
            compare(number.text, token)
            verify(number.readOnly)

            // An empty name is refused here; nothing is sent.
            name.text = ""
            mouseClick(findChild(dialog, "addButton"))
            tryCompare(overlaysOpened, "count", 2)
            compare(overlaysOpened.signalArguments[1][3].text, "O campo Nome é obrigatório.")
            compare(requestsTo("/app/operator/add-contact").length, 0)

            // What is typed stays while the conversation loads again.
            name.text = "Maria O."
            findChild(dialog, "nicknameField").text = "Mari"
            findChild(dialog, "notesField").text = "cliente antiga"
            Chat.loadChat(104)
            tryVerify(function() { return Chat.chatLoaded && !Chat.isLoading }, 5000)
            compare(findChild(dialog, "nicknameField").text, "Mari")

            Sandbox.delay("/app/operator/add-contact", 300)
            const add = findChild(dialog, "addButton")
            mouseClick(add)
            verify(!add.enabled)
            tryVerify(function() { return overlaysOpened.count === 3 }, 5000)
            compare(overlaysOpened.signalArguments[2][3].title, "Sucesso")
            compare(overlaysOpened.signalArguments[2][3].text, "Contato adicionado à agenda!")
            compare(JSON.parse(requestsTo("/app/operator/add-contact")[0].body),
                    { "name": "Maria O.", "nickname": "Mari", "token": token, "additional_data": "cliente antiga" })
            verify(closedByItsOverlay(dialog))
        }

        function test_addToAddressBookRefused() {
            openActive(104)
            const dialog = openDialog(contactDialog, "addAsContact", {})
            Sandbox.fault("/app/operator/add-contact", 500)
            mouseClick(findChild(dialog, "addButton"))
            tryVerify(function() { return overlaysOpened.count === 2 }, 5000)
            compare(overlaysOpened.signalArguments[1][3].title, "Erro")
            compare(overlaysOpened.signalArguments[1][3].text, "Falha ao adicionar contato.")
            compare(overlaysOpened.signalArguments[1][3].tone, "error")
            verify(!closedByItsOverlay(dialog))
            compare(findChild(dialog, "nameField").text, Chat.session.costumer.name)
        }

        // --- tags

        function test_tagsDialog() {
            Sandbox.forgetOperator() // the company's tags load once per operator
            signInAndLoad()
            const session = openActive(101)
            Sandbox.delay("/app/tags", 300)
            Tags.loadTags()
            const dialog = openDialog(tagsDialog, "tags", { "session": session })
            verify(findChild(dialog, "tagsLoading").visible)
            tryVerify(function() { return visibleUnder(dialog.contentItem, "tagEntry").length > 0 }, 5000)
            const texts = function() { return visibleUnder(dialog.contentItem, "tagEntryText").map(function(t) { return t.text }) }
            compare(texts(), ["Financeiro", "Novo cliente", "Pedido", "Reclamação", "Urgente", "VIP"])
            const entry = function(text) {
                return visibleUnder(dialog.contentItem, "tagEntry").filter(function(e) { return findChild(e, "tagEntryText").text === text })[0]
            }
            compare(findChild(entry("VIP"), "tagEntryIcon").name, "bin")
            compare(findChild(entry("Urgente"), "tagEntryIcon").name, "add")

            // Accepted: the bar follows the answer.
            Sandbox.delay("/app/tags/toggle", 300)
            mouseClick(entry("Urgente"))
            compare(findChild(entry("Urgente"), "tagEntryIcon").name, "bin")
            compare(bars.count, 0)
            tryCompare(bars, "count", 1)
            compare(lastBar()[0], "Tag Urgente adicionada!")
            compare(lastBar()[2], 600)

            // Refused: the tag is put back, and a red bar says so.
            Sandbox.fault("/app/tags/toggle", 500)
            mouseClick(entry("VIP"))
            tryCompare(bars, "count", 2)
            compare(lastBar()[0], "Falha ao selecionar Tag.")
            compare(lastBar()[3], "Erro")
            compare(findChild(entry("VIP"), "tagEntryIcon").name, "bin")
            verify(Tags.sessionHasTag(session, 1))
        }
    }
}
