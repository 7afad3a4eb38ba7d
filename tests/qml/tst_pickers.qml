import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// The composer's three pickers against the sandbox: the address book, the saved places and
// the message templates, with their states, sends, failures and the text they put into the
// composer.
Item {
    id: root
    width: 900
    height: 700

    Component { id: composerComponent; InputBarWidget { width: root.width; anchors.bottom: parent.bottom } }
    Component { id: menuComponent; AttachmentMenu {} }
    Component { id: contactComponent; ContactSelector {} }
    Component { id: locationComponent; LocationSelector {} }
    Component { id: templatesComponent; MessageTemplatesSelector {} }

    SignalSpy { id: bars; target: Shell; signalName: "messageBarRequested" }

    // The window's part: each sheet the navigator opens is made and shown, and goes with its overlay.
    property var shown: ({})
    property int closing: 0
    Connections {
        target: Navigator
        function onOverlayOpened(id, kind, name, properties) {
            const component = { "attachmentMenu": menuComponent, "contactSelector": contactComponent,
                                "locationSelector": locationComponent,
                                "messageTemplatesSelector": templatesComponent }[name]
            if (!component)
                return
            const popup = component.createObject(root, Object.assign({ "overlayId": id }, properties))
            root.shown[id] = popup
            popup.open()
        }
        function onOverlayClosed(id) {
            const popup = root.shown[id]
            if (!popup)
                return
            delete root.shown[id]
            if (!popup.visible) { // it closed itself
                popup.destroy()
                return
            }
            // As the window does: gone once its closing has run.
            root.closing += 1
            popup.closed.connect(function() {
                root.closing -= 1
                popup.destroy()
            })
            popup.close()
        }
    }

    TestCase {
        name: "Pickers"
        when: windowShown

        property var composer: null

        function requestsTo(path) {
            return Sandbox.requests().filter(function(r) { return r.path === path })
        }
        function sheetNamed(name) {
            for (const id in root.shown)
                if (root.shown[id].objectName === name)
                    return root.shown[id]
            return null
        }
        function openSheet(entry, sheetName) {
            mouseClick(findChild(composer, "attachButton"))
            const menu = sheetNamed("attachmentMenu")
            verify(menu)
            tryCompare(menu, "opened", true)
            waitForItemPolished(menu.contentItem)
            press(findChild(menu.contentItem, entry))
            tryVerify(function() { return sheetNamed(sheetName) !== null && sheetNamed(sheetName).opened }, 3000)
            return sheetNamed(sheetName)
        }
        function rows(sheet, name) {
            const found = []
            const visit = function(item) {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === name)
                        found.push(child)
                    visit(child)
                }
            }
            visit(sheet.contentItem)
            return found
        }
        function rowTitled(sheet, name, title) {
            const list = rows(sheet, name).filter(function(r) { return r.title === title })
            return list.length > 0 ? list[0] : null
        }
        function lastBar() { return bars.signalArguments[bars.count - 1] }
        // Clicks once every layout above the item has placed it and it stands still: a sheet
        // grows when its list arrives, and a click aimed before that lands elsewhere.
        function press(item) {
            verify(item, "nothing to press")
            for (let p = item; p; p = p.parent)
                waitForItemPolished(p)
            let last = null
            let still = 0
            for (let tries = 0; still < 3 && tries < 150; ++tries) {
                const at = item.mapToItem(null, 0, 0)
                still = last !== null && at.x === last.x && at.y === last.y ? still + 1 : 0
                last = at
                wait(20)
            }
            mouseClick(item)
        }

        function init() {
            verify(Sandbox.reset())
            Navigator.closeAllOverlays()
            Chat.desktopLayout = true
            Chat.resetChat()
            verify(Sandbox.signIn("operador@zarvi.dev"))
            ActiveSessions.loadActiveSessions(true)
            tryVerify(function() { return ActiveSessions.sessionsLoaded }, 5000)
            Chat.loadChat(101)
            tryVerify(function() { return Chat.chatLoaded && !Chat.isLoading && Chat.session.id === 101 }, 5000)
            composer = createTemporaryObject(composerComponent, root)
            bars.clear()
        }
        function cleanup() {
            Navigator.closeAllOverlays()
            tryCompare(root, "closing", 0) // no modal layer left over the next test
        }

        // Opening clears a choice made before (in any conversation); sending waits for a row and
        // closes the sheet: a good send adds the card, a failed one leaves a failed bubble whose
        // retry sends it.
        function test_contactPicker() {
            Chat.selectedContactId = 1 // chosen earlier, elsewhere
            const sheet = openSheet("attach_contact", "contactSelector")
            compare(Chat.selectedContactId, 0)
            tryVerify(function() { return rows(sheet, "contactPickerRow").length > 0 }, 5000)
            const send = findChild(sheet.contentItem, "sendContact")
            verify(!send.enabled)
            const row = rows(sheet, "contactPickerRow")[0]
            verify(row.subtitle.indexOf("Telefone: ") === 0)
            press(row)
            verify(row.selected)
            verify(send.enabled)

            const before = Chat.session.messages.count
            verify(Sandbox.delay("/app/attach/contact", 600))
            press(send)
            verify(Chat.isSendingContact)
            verify(!Navigator.back()) // the window's Escape waits for the send
            tryVerify(function() { return sheetNamed("contactSelector") === null }, 5000)
            compare(Chat.session.messages.get(Chat.session.messages.count - 1).type, "contact")
            compare(Chat.session.messages.count, before + 1)

            // Refused: the sheet closes, the card waits in the conversation, failed.
            const again = openSheet("attach_contact", "contactSelector")
            tryVerify(function() { return rows(again, "contactPickerRow").length > 0 }, 5000)
            press(rows(again, "contactPickerRow")[0])
            verify(Sandbox.fault("/app/attach/contact", 500))
            press(findChild(again.contentItem, "sendContact"))
            tryVerify(function() { return bars.count === 1 }, 5000)
            compare(lastBar()[0].indexOf("Erro ao enviar contato: "), 0)
            tryVerify(function() { return sheetNamed("contactSelector") === null }, 5000)
            const failed = Chat.session.messages.get(Chat.session.messages.count - 1)
            compare(failed.status, "-1")
            verify(Chat.retrySend(failed))
            tryVerify(function() {
                const m = Chat.session.messages.get(Chat.session.messages.count - 1)
                return m.type === "contact" && m.id > 0
            }, 5000)
            compare(Chat.session.messages.count, before + 2)
            compare(requestsTo("/app/attach/contact").length, 3)
        }

        // An empty address book says so instead of spinning.
        function test_emptyAddressBook() {
            // The conversation's own load of the book (it holds a contact card) comes first.
            tryCompare(Chat, "isLoadingContacts", false, 5000)
            verify(Sandbox.reply("/app/start-conversation/contact/filter", 200, { "data": [] }))
            const sheet = openSheet("attach_contact", "contactSelector")
            tryVerify(function() { return findChild(sheet.contentItem, "contactsEmpty").visible }, 5000)
            compare(findChild(sheet.contentItem, "contactsEmpty").text, "Nenhum contato encontrado.")
            verify(!findChild(sheet.contentItem, "sendContact").visible)
        }

        function test_locationStates_data() {
            return [
                { tag: "failed", status: 500, body: undefined, shownPrefix: "Erro ao carregar as localizações: " },
                { tag: "empty", status: 200, body: [], shownPrefix: "Nenhuma localização disponível." }
            ]
        }
        // A failed or empty list says so in place of the list, with no buttons.
        function test_locationStates(data) {
            verify(Sandbox.reply("/app/operator/get-locations", data.status, data.body))
            const sheet = openSheet("attach_location", "locationSelector")
            const state = findChild(sheet.contentItem, "locationsState")
            tryVerify(function() { return state.visible }, 5000)
            compare(state.text.indexOf(data.shownPrefix), 0)
            verify(!findChild(sheet.contentItem, "sendLocation").visible)
            verify(!findChild(sheet.contentItem, "locationList").visible)
        }

        // The list is fetched once per opening: choosing and sending do not fetch it again; a
        // failed send closes the sheet and leaves a failed bubble whose retry sends the place.
        function test_locationPicker() {
            const sheet = openSheet("attach_location", "locationSelector")
            tryVerify(function() { return rows(sheet, "locationRow").length > 0 }, 5000)
            const send = findChild(sheet.contentItem, "sendLocation")
            verify(!send.enabled)
            const row = rows(sheet, "locationRow")[0]
            verify(row.subtitle.indexOf("Endereço: ") === 0)
            press(row)
            verify(send.enabled)
            verify(Sandbox.fault("/app/attach/location", 500))
            verify(Sandbox.fault("/app/operator/get-locations", 500))
            press(send)
            tryVerify(function() { return bars.count > 0 }, 5000)
            compare(lastBar()[0].indexOf("Erro ao enviar localização: "), 0)
            tryVerify(function() { return sheetNamed("locationSelector") === null }, 5000)
            compare(requestsTo("/app/operator/get-locations").length, 1)
            verify(Sandbox.clearFault("/app/operator/get-locations"))
            const failed = Chat.session.messages.get(Chat.session.messages.count - 1)
            compare(failed.status, "-1")
            verify(Chat.retrySend(failed))
            tryVerify(function() {
                const m = Chat.session.messages.get(Chat.session.messages.count - 1)
                return m.type === "location" && m.id > 0
            }, 5000)
            compare(requestsTo("/app/operator/get-locations").length, 1)
            compare(requestsTo("/app/attach/location").length, 2)
        }

        // Each "{NOME}" becomes the customer's name, in the list and in the composer, where the
        // text goes after what was there; the composer has the keyboard again.
        function test_templateFillsTheComposer() {
            const field = findChild(composer, "messageField")
            composer.putText("Oi! ")
            const sheet = openSheet("attach_templates", "messageTemplatesSelector")
            tryVerify(function() { return rowTitled(sheet, "templateRow", "Agradecimento") !== null }, 5000)
            const name = Chat.session.costumer.name
            verify(name !== "")
            const row = rowTitled(sheet, "templateRow", "Agradecimento")
            const filled = "Obrigado pelo contato, " + name + "! Qualquer dúvida, " + name + ", é só chamar. 😊"
            compare(row.subtitle, filled)
            press(row)
            tryVerify(function() { return sheetNamed("messageTemplatesSelector") === null }, 3000)
            compare(field.text, "Oi! " + filled)
            verify(Chat.hasText)
        }

        // Without an open conversation the name is "Cliente".
        function test_templateWithoutConversation() {
            Chat.resetChat()
            compare(Chat.fillTemplate("Olá, {NOME}! {NOME}"), "Olá, Cliente! Cliente")
        }

        // Three quick keys run one search, for all three, once typing pauses; meanwhile the
        // conversation is not blanked (its own loading flag stays down).
        function test_templateSearchIsDebounced() {
            const sheet = openSheet("attach_templates", "messageTemplatesSelector")
            tryCompare(Chat, "isLoadingTemplates", false, 5000)
            const before = requestsTo("/app/operator/message-templates").length
            const search = findChild(sheet.contentItem, "templateSearch")
            search.forceActiveFocus()
            keyClick(Qt.Key_P)
            keyClick(Qt.Key_R)
            keyClick(Qt.Key_A)
            wait(500)
            compare(requestsTo("/app/operator/message-templates").length, before)
            tryVerify(function() { return requestsTo("/app/operator/message-templates").length === before + 1 }, 3000)
            wait(900)
            const asked = requestsTo("/app/operator/message-templates")
            compare(asked.length, before + 1)
            compare(JSON.parse(asked[asked.length - 1].body).search, "pra")
            verify(!Chat.isLoading)
            tryCompare(Chat, "isLoadingTemplates", false, 5000)
            verify(rowTitled(sheet, "templateRow", "Prazo de entrega") !== null)
            compare(rows(sheet, "templateRow").filter(function(r) { return r.visible }).length, 1)

            search.text = ""
            verify(Sandbox.reply("/app/operator/message-templates", 200, []))
            Chat.loadTemplates("nada")
            tryVerify(function() { return findChild(sheet.contentItem, "templatesEmpty").visible }, 5000)
            compare(findChild(sheet.contentItem, "templatesEmpty").text, "Nenhum modelo encontrado.")
        }
    }
}
