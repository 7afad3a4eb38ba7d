import QtQuick
import QtQuick.Controls
import QtTest
import Zarvi.Ui

// Starting a conversation: the panel's button by the operator's right, the form's channel,
// phone field (country picker, the phone-number library's checks) and contact search, and the
// start against the sandbox with its outcomes.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: panelComponent; SessionsTabs { width: 350; height: root.height } }
    Component { id: formComponent; StartNewSessionWidget {} }

    SignalSpy { id: overlaysOpened; target: Navigator; signalName: "overlayOpened" }
    SignalSpy { id: overlaysClosed; target: Navigator; signalName: "overlayClosed" }

    ChatTestSupport { id: support }

    TestCase {
        name: "NewConversation"
        when: windowShown

        function requestsTo(path) {
            return Sandbox.requests().filter(function(r) { return r.path === path })
        }
        function signInAndLoad(email) {
            verify(Sandbox.signIn(email))
            Account.startRefresh()
            ActiveSessions.loadActiveSessions(true)
            tryVerify(function() { return ActiveSessions.sessionsLoaded && !Account.isLoading }, 5000)
            tryVerify(function() { return Account.user && Account.user.email === email }, 5000)
            tryVerify(function() { return Account.channels.count === 2 }, 5000, "the company's channels")
        }
        // The form as the window makes it: with the overlay the navigator gave it.
        function openForm(narrow) {
            const id = Navigator.openOverlay(Navigator.Dialog, "startNewSession", { "narrow": narrow })
            const form = createTemporaryObject(formComponent, root, { "overlayId": id, "narrow": narrow })
            form.open()
            tryCompare(form, "opened", true)
            return form
        }
        function closedByItsOverlay(form) {
            return overlaysClosed.signalArguments.some(function(a) { return a[0] === form.overlayId })
        }
        function notices() {
            return overlaysOpened.signalArguments.filter(function(a) { return a[2] === "notice" })
                                                 .map(function(a) { return a[3].text })
        }
        function phoneInput(form) { return findChild(form, "phoneField") }
        function typeInto(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            for (const c of text)
                keyClick(c)
        }
        function chooseChannel(form, index) {
            const box = findChild(form, "channelBox")
            box.currentIndex = index
            box.activated(index)
        }

        function init() {
            verify(Sandbox.reset())
            Chat.desktopLayout = true
            Chat.resetChat()
            Navigator.closeAllOverlays()
            if (Account.contactMode)
                Account.toggleContactMode()
            Account.countryCode = "55"
            Account.selectedChannelId = undefined
            Account.phoneText = ""
            Account.searchText = ""
            signInAndLoad("operador@zarvi.dev")
            overlaysOpened.clear()
            overlaysClosed.clear()
        }

        function cleanupTestCase() {
            Navigator.closeAllOverlays()
            Chat.resetChat()
        }

        // The panel offers the form only to an operator who may start conversations, as a
        // dialog on the wide layout and as the narrow form otherwise.
        function test_panelButtonFollowsTheRight() {
            const panel = createTemporaryObject(panelComponent, root)
            const button = findChild(panel, "startNewSessionButton")
            verify(button.visible)
            compare(button.Accessible.name, "Iniciar Atendimento")
            mouseClick(button)
            compare(overlaysOpened.count, 1)
            compare(overlaysOpened.signalArguments[0][2], "startNewSession")
            compare(overlaysOpened.signalArguments[0][3].narrow, false)
            Chat.desktopLayout = false
            mouseClick(button)
            compare(overlaysOpened.signalArguments[1][3].narrow, true)

            Account.user.canStart = false
            verify(!button.visible)
            signInAndLoad("beatriz@zarvi.dev")
            verify(!Account.user.canStart)
            verify(!button.visible)
        }

        function test_formShowsTheChannelsAndStartsOnBrazil() {
            const form = openForm(false)
            compare(findChild(form, "newSessionTitle").text, "Iniciar Atendimento")
            const box = findChild(form, "channelBox")
            compare(box.count, 2)
            compare(box.currentIndex, -1)
            compare(form.channelText(0), "Atendimento - (5511999990001)")
            compare(form.channelText(1), "Vendas - (5511999990002)")
            chooseChannel(form, 1)
            compare(Account.selectedChannelId, 2)
            compare(findChild(form, "countryButton").text, "BR +55")
            compare(findChild(form, "phoneNumberField").label, "Telefone")
            compare(findChild(form, "modeButton").text, "Selecionar da Agenda")
            verify(PhoneValidation.loaded)
        }

        // The number is judged by the library's rules for the chosen country as it is typed.
        function test_invalidNumberMessage_data() {
            return [
                { tag: "Brazilian mobile", country: "", typed: "(11) 91234-5678", invalid: false },
                { tag: "too short for Brazil", country: "", typed: "11 9123", invalid: true },
                { tag: "a Brazilian number as German", country: "Germany", typed: "(11) 91234-5678", invalid: true },
                { tag: "German mobile", country: "Germany", typed: "151 23456789", invalid: false },
                { tag: "empty", country: "", typed: "", invalid: false }
            ]
        }

        function test_invalidNumberMessage(data) {
            const form = openForm(false)
            if (data.country !== "") {
                mouseClick(findChild(form, "countryButton"))
                const search = findChild(form, "countrySearch")
                tryCompare(search, "activeFocus", true)
                for (const c of data.country.slice(0, 4))
                    keyClick(c)
                keyClick(Qt.Key_Return)
                compare(Account.countryCode, "49")
                compare(findChild(form, "countryButton").text, "DE +49")
            }
            typeInto(phoneInput(form), data.typed)
            const error = findChild(form, "phoneError")
            compare(error.visible, data.invalid)
            compare(error.text, "Invalid Mobile Number")
        }

        // A country is found by its English name or by its code.
        function test_countrySearch() {
            const form = openForm(false)
            mouseClick(findChild(form, "countryButton"))
            const list = findChild(form, "countryList")
            verify(list.count > 200)
            compare(list.model[0].name, "Afghanistan")
            const search = findChild(form, "countrySearch")
            compare(search.placeholderText, "Search country")
            search.text = "+1684"
            compare(list.count, 1)
            compare(list.model[0].name, "American Samoa")
            search.text = "united"
            verify(list.model.map(function(c) { return c.name }).indexOf("United Kingdom") >= 0)
            list.currentIndex = list.model.findIndex(function(c) { return c.name === "United Kingdom" })
            keyClick(Qt.Key_Return)
            compare(Account.countryCode, "44")
            compare(findChild(form, "countryButton").text, "GB +44")
        }

        // The start sends the channel and the code followed by the typed digits; the new
        // session goes first in the list and opens, and the form closes by its own overlay.
        function test_startSendsCodeAndDigits() {
            const form = openForm(false)
            const other = Navigator.openOverlay(Navigator.Dialog, "other", {})
            chooseChannel(form, 0)
            typeInto(phoneInput(form), "(11) 91234-5678")
            mouseClick(findChild(form, "startButton"))
            tryVerify(function() { return closedByItsOverlay(form) }, 5000)
            const sent = requestsTo("/app/start-conversation")
            compare(sent.length, 1)
            compare(JSON.parse(sent[0].body), { "channel": 1, "phone": "5511912345678" })
            compare(ActiveSessions.sessions.get(0).costumer.token, "5511912345678")
            compare(Chat.session.id, ActiveSessions.sessions.get(0).id)
            verify(!overlaysClosed.signalArguments.some(function(a) { return a[0] === other }))
            compare(notices(), ["Atendimento iniciado com sucesso!"])
        }

        function test_startRefusals_data() {
            return [
                { tag: "no channel", channel: false, typed: "(11) 91234-5678", fault: 0, narrow: false,
                  notice: "Preencha todos os campos antes de iniciar o atendimento!" },
                { tag: "only spaces and dashes", channel: true, typed: " - -", fault: 0, narrow: false,
                  notice: "Preencha todos os campos antes de iniciar o atendimento!" },
                { tag: "refused, wide", channel: true, typed: "(11) 91234-5678", fault: 500, narrow: false,
                  notice: "Não foi possível iniciar o atendimento." },
                { tag: "refused, narrow", channel: true, typed: "(11) 91234-5678", fault: 500, narrow: true,
                  notice: "Não foi possível iniciar o atendimento. Tente novamente." },
                // Another operator serves this customer.
                { tag: "conflict", channel: true, typed: "(11) 94321-0987", fault: 0, narrow: false,
                  notice: "Não foi possível iniciar o atendimento." }
            ]
        }

        function test_startRefusals(data) {
            Chat.desktopLayout = !data.narrow
            const form = openForm(data.narrow)
            if (data.channel)
                chooseChannel(form, 0)
            if (data.fault)
                verify(Sandbox.fault("/app/start-conversation", data.fault))
            const count = ActiveSessions.sessions.count
            typeInto(phoneInput(form), data.typed)
            mouseClick(findChild(form, "startButton"))
            tryCompare(Account, "isStarting", false)
            tryVerify(function() { return notices().length === 1 }, 5000)
            compare(notices(), [data.notice])
            verify(form.opened)
            verify(!closedByItsOverlay(form))
            compare(ActiveSessions.sessions.count, count)
            compare(phoneInput(form).text, data.typed)
        }

        // "Iniciar Atendimento" is pressed once: the buttons wait while the server answers.
        function test_startIsPressedOnce() {
            const form = openForm(false)
            chooseChannel(form, 0)
            typeInto(phoneInput(form), "(11) 91234-5678")
            verify(Sandbox.delay("/app/start-conversation", 600))
            const start = findChild(form, "startButton")
            mouseClick(start)
            tryCompare(Account, "isStarting", true)
            verify(!start.enabled)
            verify(!findChild(form, "cancelButton").enabled)
            mouseClick(start)
            tryVerify(function() { return closedByItsOverlay(form) }, 5000)
            compare(requestsTo("/app/start-conversation").length, 1)
        }

        // Contact mode: the mode button searches at once; typing searches once, 800 ms after the
        // last key, for the whole text; a tapped contact fills the number and its country.
        function test_contactSearchAndPick() {
            const form = openForm(false)
            const mode = findChild(form, "modeButton")
            mouseClick(mode)
            verify(Account.contactMode)
            compare(mode.text, "Digitar Telefone")
            tryVerify(function() { return requestsTo("/app/start-conversation/contact/filter").length === 1 }, 5000)
            const list = findChild(form, "contactList")
            tryVerify(function() { return list.visible && list.count === 10 }, 5000)

            const search = findChild(form, "contactSearchField")
            compare(search.placeholderText, "Pesquisar Contato")
            tryCompare(search, "activeFocus", true)
            for (const c of "Roberto")
                keyClick(c)
            wait(300)
            compare(requestsTo("/app/start-conversation/contact/filter").length, 1)
            tryVerify(function() { return requestsTo("/app/start-conversation/contact/filter").length === 2 }, 3000)
            compare(JSON.parse(requestsTo("/app/start-conversation/contact/filter")[1].body).search, "Roberto")
            tryVerify(function() { return list.visible && list.count === 1 }, 5000)

            Account.countryCode = "49"
            const row = support.itemsUnder(list.contentItem, "contactRow").filter(function(i) {
                return i.Accessible.name === "Roberto Lima" })[0]
            verify(row)
            mouseClick(row)
            verify(!Account.contactMode)
            compare(Account.countryCode, "55")
            compare(findChild(form, "countryButton").text, "BR +55")
            compare(phoneInput(form).text, "11998765432")
            verify(!findChild(form, "phoneError").visible)
            wait(900) // no search left pending
            compare(requestsTo("/app/start-conversation/contact/filter").length, 2)
        }

        // The wide form starts empty at each opening; the narrow form keeps its texts, and both
        // keep the mode, channel and country.
        function test_whatEachFormKeeps() {
            let form = openForm(true)
            compare(findChild(form, "phoneNumberField").label, "Insira o telefone")
            chooseChannel(form, 1)
            typeInto(phoneInput(form), "11 91234")
            form.close()
            tryVerify(function() { return closedByItsOverlay(form) }, 2000)
            form.destroy()

            form = openForm(true)
            compare(phoneInput(form).text, "11 91234")
            compare(findChild(form, "channelBox").currentIndex, 1)
            form.close()
            form.destroy()

            form = openForm(false)
            compare(phoneInput(form).text, "")
            compare(findChild(form, "channelBox").currentIndex, 1)
        }
    }
}
